// A fresh application folder per test, with the settings put back afterwards, and its language
// database either written there at test time from inline rows (for tests of what the file does) or
// held by a fake provider (for tests of what is read from it).
#pragma once

#include "settings/Settings.h"
#include "localisation/Languages.h"
#include "platform/jet/DatabaseWriter.h"
#include "support/FakeProvider.h"
#include "support/SettingsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace localisation;

struct TestTable {
    std::u16string Name;
    std::vector<jet::ColumnDef> Columns;
    std::vector<std::vector<jet::Value>> Rows;
};

class LanguageFolderTest : public ::testing::Test {
protected:
    LanguageFolderTest() { settings::AppSettings.ProviderName = QString::fromLatin1(settings::JetProviderName); }

    void WriteDatabase(const std::vector<TestTable>& tables) {
        jet::DatabaseWriter w(folder / "languages.mdb");
        for (const TestTable& t : tables) {
            w.BeginTable(t.Name, t.Columns);
            for (const auto& row : t.Rows)
                w.AddRow(row);
        }
        w.Commit();
    }

    testsupport::SettingsFixture settings{"orvane-folder"};
    const std::filesystem::path folder = settings.Folder();
};

// The language database served by a fake provider, which AppSettings.ProviderName names.
class FakeLanguageDatabaseTest : public ::testing::Test {
protected:
    FakeLanguageDatabaseTest() { settings::AppSettings.ProviderName = database.Name(); }

    testsupport::SettingsFixture settings;
    testsupport::FakeProvider database;
};
