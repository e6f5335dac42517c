#pragma once

#include "localisation/Languages.h"
#include "platform/vcl/Localiser.h"

#include <optional>
#include <utility>

namespace localisation {

// The component model's localiser over the language database: forms through TranslateForm,
// notices through GetMessageString. The program's reads LanguageSettings at each call, so a
// language chosen after installation counts; one made with a context reads that context instead.
class LanguageLocaliser : public vcl::TLocaliser {
public:
    LanguageLocaliser() = default;
    explicit LanguageLocaliser(LanguageContext context) : context_(std::move(context)) {}

    void Translate(vcl::TForm& form) override;
    QString MessageText(std::uint32_t stringId) override;

private:
    std::optional<LanguageContext> context_;
};

} // namespace localisation
