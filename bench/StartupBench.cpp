// Program start to window shown, and the peak memory of the process, for orvane with a language
// database beside it against a bare Qt dialog of the same size, each started the same way,
// alternately; and the program's start with a 50 MB machine hive against the one it ships.
// Needs a display (bench/run uses Xvfb when there is none). Prints rows of bench/run's table:
//   orvane-bench-startup BIN_FOLDER DATABASE WORK_FOLDER
// The program is run from WORK_FOLDER/program, a copy of it with DATABASE as languages.mdb beside it.
// The large hive is written to WORK_FOLDER/large-machine.reg.
#include "Measure.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
namespace fs = std::filesystem;
using namespace bench;

namespace {

struct Run {
    double seconds = -1; // spawn to the window shown
    double peakMiB = 0;  // the process's maximum resident set, its children included
};

// The maximum resident set comes from wait4. This process stays small: a child started by
// posix_spawn shares its memory until the exec, and that counts towards the child's maximum.
Run StartToShown(const fs::path& program, const fs::path& stamp) {
    fs::remove(stamp);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const auto start = std::chrono::system_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return {};
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    long long shown = 0;
    std::ifstream(stamp) >> shown;
    const long long began =
        std::chrono::duration_cast<std::chrono::microseconds>(start.time_since_epoch()).count();
    Run run;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && shown > 0) run.seconds = (shown - began) / 1e6;
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
    return run;
}

// A machine hive as regedit exports HKLM\SOFTWARE of a 64-bit Windows that has much installed:
// UTF-16LE with CRLF, COM classes with their servers (expandable strings written as hex(2) over
// several lines), vendors' keys with texts, numbers and binary values, their 32-bit twins under
// WOW6432Node, and, among the 32-bit classes, the Jet provider's key the shipped hive holds.
class LargeHive {
public:
    explicit LargeHive(const fs::path& file) : Out(file, std::ios::binary) { Put(u"\xFEFF"); }

    std::uintmax_t Write(std::uintmax_t bytes) {
        Put(u"Windows Registry Editor Version 5.00\n");
        Section(u"HKEY_LOCAL_MACHINE\\SOFTWARE");
        const std::uintmax_t classes = bytes / 3, vendors = bytes * 5 / 6;
        for (int i = 0; Written < classes; ++i)
            ComClass(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\", i);
        for (int i = 0; Written < classes + bytes / 6; ++i) {
            if (i == 500) {
                Section(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\WOW6432Node\\CLSID\\"
                        u"{dee35070-506b-11cf-b1aa-00aa00b8de95}");
                Put(u"@=\"Microsoft.Jet.OLEDB.4.0\"\n");
            }
            ComClass(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\WOW6432Node\\CLSID\\", i);
        }
        for (int i = 0; Written < vendors; ++i)
            VendorKey(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\", i);
        for (int i = 0; Written < bytes; ++i)
            VendorKey(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\", i);
        Out.flush();
        return Out ? Written : 0;
    }

private:
    void Put(std::u16string_view text) {
        std::string bytes;
        for (const char16_t c : text) {
            if (c == u'\n') {
                bytes += "\r";
                bytes += '\0';
            }
            bytes += char(c & 0xff);
            bytes += char(c >> 8);
        }
        Out.write(bytes.data(), std::streamsize(bytes.size()));
        Written += bytes.size();
    }
    void Put(const std::string& ascii) { Put(std::u16string(ascii.begin(), ascii.end())); }

    void Section(std::u16string_view path) {
        Put(u"\n[");
        Put(path);
        Put(u"]\n");
    }

    std::string Guid() {
        char text[40];
        std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", unsigned(Random()),
                      unsigned(Random() & 0xffff), unsigned(Random() & 0xffff), unsigned(Random() & 0xffff),
                      (static_cast<unsigned long long>(Random()) << 16) | (Random() & 0xffff));
        return text;
    }

    // name=hex(type):... as regedit wraps it: lines of about 80 characters ending in ",\".
    void Hex(const std::string& name, const char* type, const std::string& data) {
        std::string line = name + "=hex" + type + ":";
        std::string text;
        for (std::size_t i = 0; i < data.size(); ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(data[i]));
            if (line.size() + 3 > 77 && i + 1 < data.size()) {
                text += line + "\\\n";
                line = "  ";
            }
            line += byte;
            if (i + 1 < data.size()) line += ",";
        }
        Put(text + line + "\n");
    }

    static std::string Utf16(const std::string& ascii) {
        std::string data;
        for (const char c : ascii + '\0') {
            data += c;
            data += '\0';
        }
        return data;
    }

    void ComClass(std::u16string_view under, int i) {
        const std::string guid = Guid();
        const std::u16string key = std::u16string(under) + std::u16string(guid.begin(), guid.end());
        Section(key);
        Put("@=\"Component " + std::to_string(i) + " Class\"\n\"AppID\"=\"" + Guid() + "\"\n");
        Section(key + u"\\InprocServer32");
        Hex("@", "(2)", Utf16("%SystemRoot%\\System32\\component" + std::to_string(i) + ".dll"));
        Put(u"\"ThreadingModel\"=\"Both\"\n");
        Section(key + u"\\ProgID");
        Put("@=\"Vendor.Component" + std::to_string(i) + ".1\"\n");
    }

    void VendorKey(std::u16string_view under, int i) {
        const std::string vendor = "Vendor " + std::to_string(i / 40),
                          product = "Product " + std::to_string(i % 40);
        const std::string path = vendor + "\\" + product + "\\Settings";
        Section(std::u16string(under) + std::u16string(path.begin(), path.end()));
        Put("\"InstallPath\"=\"C:\\\\Program Files\\\\" + vendor + "\\\\" + product + "\\\\\"\n");
        Put("\"Version\"=\"" + std::to_string(i % 17) + "." + std::to_string(i % 5) + "." +
            std::to_string(i) + "\"\n");
        char number[64];
        std::snprintf(number, sizeof number, "\"Installed\"=dword:%08x\n\"Flags\"=dword:%08x\n", 1u,
                      unsigned(Random()));
        Put(std::string(number));
        std::string blob;
        for (int b = 0; b < 24 + int(Random() % 48); ++b)
            blob += char(Random() & 0xff);
        Hex("\"State\"", "", blob);
    }

    std::uint32_t Random() { return std::uint32_t(Generator()); }

    std::ofstream Out;
    std::uintmax_t Written = 0;
    std::mt19937 Generator{2000};
};

// The database gets a new modification time, and so is a version no run has checked yet.
void ChangeVersion(const fs::path& file, int i) {
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(i + 1));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: orvane-bench-startup BIN_FOLDER DATABASE WORK_FOLDER\n");
        return 2;
    }
    const fs::path bin = fs::absolute(argv[1]), work = fs::absolute(argv[3]);
    // Written first, so that its file times lie well behind the runs that read it, as a hive's do.
    const fs::path largeHive = work / "large-machine.reg";
    const std::uintmax_t largeHiveBytes = LargeHive(largeHive).Write(50'000'000);
    if (largeHiveBytes == 0) {
        std::fprintf(stderr, "cannot write %s\n", largeHive.c_str());
        return 1;
    }
    const fs::path folder = work / "program";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(bin / "orvane", folder / "orvane");
    fs::copy(bin / "Pictures", folder / "Pictures", fs::copy_options::recursive);
    const fs::path database = folder / "languages.mdb";
    fs::copy_file(argv[2], database);
    const std::uintmax_t largeDatabaseBytes = fs::file_size(database);
    const fs::path stamp = work / "shown";
    setenv("ORVANE_EXIT_WHEN_SHOWN", stamp.c_str(), 1);
    setenv("ORVANE_MACHINE_REG", (bin / "machine.reg").c_str(), 1);
    setenv("ORVANE_USER_REG", (work / "no-user.reg").c_str(), 1);

    const fs::path program = folder / "orvane", bare = bin / "orvane-bare-dialog";
    // As many starts as the other rows have: a median of a few starts is at the mercy of one.
    const int runs = 15;
    std::vector<double> firstTimes;
    for (int i = 0; i < runs; ++i) {
        ChangeVersion(database, i);
        const Run first = StartToShown(program, stamp);
        StartToShown(bare, stamp);
        if (first.seconds < 0) {
            std::fprintf(stderr, "%s did not report its window shown\n", program.c_str());
            return 1;
        }
        firstTimes.push_back(first.seconds);
    }

    std::vector<double> programTimes, bareTimes, programPeaks, barePeaks;
    for (int i = 0; i < runs; ++i) {
        const Run p = StartToShown(program, stamp), b = StartToShown(bare, stamp);
        if (p.seconds < 0 || b.seconds < 0) {
            std::fprintf(stderr, "%s did not report its window shown\n",
                         (p.seconds < 0 ? program : bare).c_str());
            return 1;
        }
        programTimes.push_back(p.seconds);
        bareTimes.push_back(b.seconds);
        programPeaks.push_back(p.peakMiB);
        barePeaks.push_back(b.peakMiB);
    }

    // The shipped hive against the large one, alternately, after a start on each.
    const fs::path smallHive = bin / "machine.reg";
    std::vector<double> smallHiveTimes, largeHiveTimes;
    for (int i = -1; i < runs; ++i) {
        setenv("ORVANE_MACHINE_REG", smallHive.c_str(), 1);
        const Run small = StartToShown(program, stamp);
        setenv("ORVANE_MACHINE_REG", largeHive.c_str(), 1);
        const Run large = StartToShown(program, stamp);
        if (small.seconds < 0 || large.seconds < 0) {
            std::fprintf(stderr, "%s did not report its window shown with the %s hive\n", program.c_str(),
                         small.seconds < 0 ? "shipped" : "large");
            return 1;
        }
        if (i < 0) continue;
        smallHiveTimes.push_back(small.seconds);
        largeHiveTimes.push_back(large.seconds);
    }
    setenv("ORVANE_MACHINE_REG", smallHive.c_str(), 1);
    fs::remove(stamp);

    // The sample database the program ships, a version not seen before at each start as well.
    fs::copy_file(bin / "languages.mdb", database, fs::copy_options::overwrite_existing);
    std::vector<double> sampleTimes, sampleBareTimes;
    for (int i = 0; i < runs; ++i) {
        ChangeVersion(database, i);
        const Run p = StartToShown(program, stamp), b = StartToShown(bare, stamp);
        if (p.seconds < 0 || b.seconds < 0) {
            std::fprintf(stderr, "%s did not report its window shown\n",
                         (p.seconds < 0 ? program : bare).c_str());
            return 1;
        }
        sampleTimes.push_back(p.seconds);
        sampleBareTimes.push_back(b.seconds);
    }

    const double p = Median(programTimes), b = Median(bareTimes), first = Median(firstTimes);
    Row("start-up to window shown, later runs", Duration(p), "bare Qt dialog " + Duration(b), Ratio(p / b),
        "<= 1.5", Verdict(p <= 1.5 * b));
    Row("start-up, first on a new database version", Duration(first), "bare Qt dialog " + Duration(b),
        Ratio(first / b), "<= 1.5", Verdict(first <= 1.5 * b));
    const double sp = Median(sampleTimes), sb = Median(sampleBareTimes);
    Row("start-up on the sample database", Duration(sp), "bare Qt dialog " + Duration(sb), Ratio(sp / sb),
        "<= 1.3", Verdict(sp <= 1.3 * sb));
    const double pm = Median(programPeaks), bm = Median(barePeaks);
    const double fileMiB = static_cast<double>(largeDatabaseBytes) / 1048576;
    Row("peak memory", Format("%.1f MiB", pm), Format("bare Qt dialog %.1f MiB", bm), Ratio(pm / bm),
        Format("<= dialog + %.1f MiB", fileMiB / 10), Verdict(pm <= bm + fileMiB / 10));
    const double small = Median(smallHiveTimes), large = Median(largeHiveTimes);
    Row("start-up with a " + Format("%.0f MB", double(largeHiveBytes) / 1e6) + " machine hive",
        Duration(large), "shipped 3-line hive " + Duration(small), Ratio(large / small), "<= 1.5",
        Verdict(large <= 1.5 * small));
    Note("start-up and peak memory: medians of " + std::to_string(runs) +
         " alternate starts of the program (the large database beside it, read by an earlier start; "
         "nothing is kept on disk between starts) and of the bare dialog; first on a new version: medians "
         "of " + std::to_string(runs) + " starts, each on a version no process has read; the sample: medians of " +
         std::to_string(runs) + " starts, each on a new version; peak memory is the maximum resident set");
    Note("large hive: " + std::to_string(largeHiveBytes) +
         " bytes of UTF-16 as regedit exports HKLM\\SOFTWARE, the Jet provider's key among 32-bit COM "
         "classes; medians of " +
         std::to_string(runs) + " alternate starts with it and with the shipped hive");
    fs::remove_all(folder);
    fs::remove(largeHive);
    return EXIT_SUCCESS;
}
