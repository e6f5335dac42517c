// Replays every file under fuzz/corpus/<target>/ through its fuzz target in the ordinary build, so that
// an input the fuzzer once crashed on stays a regression test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

// The targets' LLVMFuzzerTestOneInput, renamed by the build so that all of them link into one test;
// FuzzTargets.inc is generated from the list in fuzz/CMakeLists.txt.
#define ORVANE_FUZZ_TARGET(name, entry) extern "C" int entry(const std::uint8_t* data, std::size_t size);
#include "FuzzTargets.inc"
#undef ORVANE_FUZZ_TARGET

namespace {

struct Target {
    const char* name;
    int (*run)(const std::uint8_t*, std::size_t);
};

void PrintTo(const Target& target, std::ostream* os) {
    *os << target.name;
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CorpusReplay : public testing::TestWithParam<Target> {};

TEST_P(CorpusReplay, EveryInputPasses) {
    const std::filesystem::path folder = std::filesystem::path(ORVANE_FUZZ_CORPUS) / GetParam().name;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << folder;

    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const auto bytes = ReadAll(file);
        try {
            GetParam().run(bytes.data(), bytes.size());
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        } catch (...) {
            ADD_FAILURE() << "unknown exception";
        }
    }
}

const std::vector<Target>& Targets() {
#define ORVANE_FUZZ_TARGET(name, entry) Target{#name, entry},
    static const std::vector<Target> targets{
#include "FuzzTargets.inc"
    };
#undef ORVANE_FUZZ_TARGET
    return targets;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay, testing::ValuesIn(Targets()),
                         [](const testing::TestParamInfo<Target>& test) {
                             return std::string(test.param.name);
                         });

std::set<std::string> TargetNames() {
    std::set<std::string> names;
    for (const Target& target : Targets())
        names.insert(target.name);
    return names;
}

// Every target has a corpus, and every corpus folder belongs to a target: a folder whose target was
// renamed would otherwise stop being replayed without anyone noticing.
TEST(FuzzTargets, CorpusFoldersAreTheTargets) {
    std::set<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(ORVANE_FUZZ_CORPUS))
        if (entry.is_directory()) folders.insert(entry.path().filename().string());
    EXPECT_EQ(folders, TargetNames());
}

// README's "Fuzzing" section names each target as `name`, and no other name in parentheses.
TEST(FuzzTargets, ReadmeNamesEveryTarget) {
    std::ifstream in(std::filesystem::path(ORVANE_SOURCE_DIR) / "README.md");
    ASSERT_TRUE(in) << "README.md not found under " << ORVANE_SOURCE_DIR;
    std::string section;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("## "))
            inside = line == "## Fuzzing";
        else if (inside)
            section += line + "\n";
    }
    ASSERT_FALSE(section.empty()) << "README.md has no \"## Fuzzing\" section";
    std::set<std::string> named;
    static const std::regex quoted(R"(\(`([a-z_]+)`[:)])");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), quoted); it != std::sregex_iterator();
         ++it)
        named.insert((*it)[1].str());
    EXPECT_EQ(named, TargetNames());
}

} // namespace
