// A test's own application folder: a fresh folder that AppSettings.AppFolder names, AppSettings and
// LanguageSettings as the test found them put back when it ends, and the shared language database
// dropped on the way in and out, so that no test reads through a connection another test opened.
#pragma once

#include "localisation/Languages.h"
#include "settings/Settings.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string_view>

using namespace localisation;

namespace testsupport {

class SettingsFixture {
public:
    explicit SettingsFixture(std::string_view prefix = "orvane-app")
        : savedApp_(settings::AppSettings), savedLanguage_(settings::LanguageSettings), folder_(prefix) {
        settings::AppSettings.AppFolder = QString::fromStdString(folder_.Path().string()) + u'/';
        DropLanguageDatabase();
    }
    ~SettingsFixture() {
        DropLanguageDatabase();
        settings::AppSettings = savedApp_;
        settings::LanguageSettings = savedLanguage_;
    }
    SettingsFixture(const SettingsFixture&) = delete;
    SettingsFixture& operator=(const SettingsFixture&) = delete;

    const std::filesystem::path& Folder() const { return folder_.Path(); }
    std::filesystem::path operator/(std::string_view name) const { return folder_ / name; }

private:
    settings::AppSettingsRecord savedApp_;
    settings::LanguageSettingsRecord savedLanguage_;
    TempDir folder_; // removed after the settings are back
};

} // namespace testsupport
