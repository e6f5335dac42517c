#pragma once

// libmdb's header for C++: the 1.0 header needs these first.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>
