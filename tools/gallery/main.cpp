// orvane-gallery: a window holding a component of every class the translator knows, translated from
// a language database, so that a translator can see their work and anyone can check the rules by eye.
#include "gallery/FitCheck.h"
#include "gallery/GalleryForm.h"
#include "gallery/GalleryForms.h"
#include "gallery/Output.h"

#include "frame/MainForm.h"
#include "localisation/FormTranslator.h"
#include "localisation/KeysFile.h"
#include "localisation/LanguageLocaliser.h"
#include "localisation/Languages.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/DatabaseError.h"
#include "platform/jet/JetProvider.h"
#include "platform/packs/wwFilterDlg.h"
#include "platform/packs/wwLocateDlg.h"
#include "platform/vcl/SysUtils.h"
#include "base/FileSizeLimit.h"
#include "base/Logging.h"
#include "base/ScopedInstall.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace vcl;
using namespace settings;
using namespace packs;
using namespace localisation;
using namespace gallery;

namespace {

// A line on the standard error and the status of a request that cannot be carried out.
int Complain(const QString& message) {
    std::fprintf(stderr, "orvane-gallery: %s\n", qPrintable(message));
    return 2;
}

[[noreturn]] void Refuse(const QString& message) {
    std::exit(Complain(message));
}

bool DisplayNamed() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString EnvironmentValue(const char* name) {
    return qEnvironmentVariableIsEmpty(name)
               ? QStringLiteral("unset")
               : QLatin1Char('"') + qEnvironmentVariable(name) + QLatin1Char('"');
}

// Qt aborts when no platform plugin starts, for instance when the display named cannot be reached.
// While the application starts, its fatal message becomes a line of ours and status 2, as for any
// request that cannot be carried out; Qt's warnings before it, which say what failed, pass through.
QtMessageHandler qtMessageHandler = nullptr;

void StartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (qtMessageHandler) qtMessageHandler(type, context, message);
        return;
    }
    Complain(QStringLiteral("cannot start a Qt platform to show windows on (QT_QPA_PLATFORM %1, DISPLAY %2, "
                            "WAYLAND_DISPLAY %3)")
                 .arg(EnvironmentValue("QT_QPA_PLATFORM"), EnvironmentValue("DISPLAY"),
                      EnvironmentValue("WAYLAND_DISPLAY")));
    std::fflush(stderr);
    std::_Exit(2);
}

int IntegerOption(const QCommandLineParser& parser, const QString& name, int low, int high) {
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < low || value > high)
        Refuse(QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                   .arg(name)
                   .arg(low)
                   .arg(high)
                   .arg(parser.value(name)));
    return value;
}

// The keys of every form, written to file.
int WriteKeys(const QString& file) {
    if (const QString error = WriteOutput(file, KeysCsv()); !error.isEmpty())
        Refuse(QStringLiteral("cannot write %1: %2").arg(file, error));
    return 0;
}

struct Language {
    QString Column;
    int Index;
};

// The language columns of FormStrings, each with the number of the Languages row of the same name,
// or the number given where none is.
// shown names the database for messages: the file as given, not its absolute path the gallery reads.
std::vector<Language> DatabaseLanguages(const LanguageContext& context, const QString& shown) {
    const int givenIndex = context.LanguageIndex;
    LanguageDatabase& database = *context.Database;
    std::vector<Language> languages;
    try {
        database.Ensure();
        for (const ado::TableSchema& table : database.Connection()->OpenSchema()) {
            if (table.name.compare(QLatin1String("FormStrings"), Qt::CaseInsensitive) != 0) continue;
            for (const ado::ColumnSchema& column : table.columns)
                if (!QStringList{"FormName", "ControlName", "PropertyName"}.contains(column.name,
                                                                                     Qt::CaseInsensitive))
                    languages.push_back({column.name, givenIndex});
        }
    } catch (const ado::DatabaseError& error) {
        Refuse(
            QStringLiteral("cannot read the language columns of %1: %2")
                .arg(shown, QString(error.Message())
                                .replace(ado::ConnectionString::Parse(database.Connection()->ConnectionString)
                                             .DataSource(),
                                         shown)));
    }
    if (languages.empty()) Refuse(QStringLiteral("%1 has no language columns in FormStrings").arg(shown));
    database.Read(QStringLiteral("select LanguageID, LanguageName from Languages"), [&](ado::Query& query) {
        for (; !query.Eof(); query.Next())
            for (Language& language : languages)
                if (language.Column.compare(query.FieldByName(QStringLiteral("LanguageName")).AsString(),
                                            Qt::CaseInsensitive) == 0)
                    language.Index = query.FieldByName(QStringLiteral("LanguageID")).AsString().toInt();
    });
    return languages;
}

// Every form in every language asked for; the texts that are cut on the standard output, a line
// per form and language on the standard error. With strict, status 1 when any text is cut.
int CheckFitOfForms(const LanguageContext& given, const std::vector<Language>& languages, bool json,
                    bool strict) {
    std::vector<FitFinding> findings;
    for (const Language& language : languages) {
        LanguageContext context = given;
        context.LanguageColumn = language.Column;
        context.LanguageIndex = language.Index;
        LanguageLocaliser localiser(context);
        const ScopedInstall<TLocaliser*> installed(InstallLocaliser, &localiser);
        for (const NamedForm& named : Forms()) {
            const std::unique_ptr<TForm> form = CreateTranslated(named, context);
            const std::vector<FitFinding> found = CheckFit(*form, language.Column);
            std::fprintf(stderr, "%s %s: %zu cut\n", named.Name, qPrintable(language.Column), found.size());
            findings.insert(findings.end(), found.begin(), found.end());
        }
    }
    QByteArray out;
    if (json) {
        QJsonArray array;
        for (const FitFinding& f : findings)
            array.append(QJsonObject{{"form", f.Form},
                                     {"component", f.Component},
                                     {"class", f.ClassName},
                                     {"place", f.Place},
                                     {"language", f.Language},
                                     {"text", f.Text},
                                     {"needed", f.Needed},
                                     {"available", f.Available}});
        out = QJsonDocument(array).toJson();
    } else {
        for (const FitFinding& f : findings)
            out += FitFindingLine(f).toUtf8() + '\n';
    }
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    std::fflush(stdout);
    return strict && !findings.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // A picture or list written past the file-size limit fails like any other write.
    IgnoreFileSizeSignal();
    jet::InstallProviders();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows a window with a component of every class the translator knows, translated from a "
        "language database."));
    // Not addHelpOption: its --help-all would list Qt's own options, which the gallery does not take.
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help.")});
    parser.addPositionalArgument(
        QStringLiteral("database"),
        QStringLiteral("The language database (default: languages.mdb beside the program)."),
        QStringLiteral("[database]"));
    parser.addOptions({
        {QStringLiteral("language-index"),
         QStringLiteral("The language's number, 1 to 16 (default 3, English)."), QStringLiteral("n"),
         QStringLiteral("3")},
        {QStringLiteral("language-column"),
         QStringLiteral("The column of the texts to show, e.g. FRENCH (default ENGLISH_US)."),
         QStringLiteral("column"), QStringLiteral("ENGLISH_US")},
        {QStringLiteral("font"), QStringLiteral("The face name translated controls get."),
         QStringLiteral("name")},
        {QStringLiteral("font-size"), QStringLiteral("Their size in points."), QStringLiteral("points")},
        {QStringLiteral("provider"),
         QStringLiteral("The database provider (default %1).").arg(QLatin1StringView(JetProviderName)),
         QStringLiteral("name"), QString::fromLatin1(JetProviderName)},
        {QStringLiteral("page"),
         QStringLiteral("The page shown first: 0 standard controls, 1 data, 2 component packs."),
         QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("dump-texts"),
         QStringLiteral("Once the window is shown, write what each component shows to this file (- for the "
                        "standard output) and end. Without a display, runs on the offscreen platform."),
         QStringLiteral("file")},
        {QStringLiteral("screenshot"),
         QStringLiteral("Once the window is shown, save a picture of it to this PNG file and end. Without a "
                        "display, runs on the offscreen platform."),
         QStringLiteral("file")},
        {QStringLiteral("form"),
         QStringLiteral("Show this one form, translated as the program translates it, instead of the "
                        "gallery: %1.")
             .arg(FormNames()),
         QStringLiteral("name")},
        {QStringLiteral("keys"),
         QStringLiteral("Write every key the forms look up, with its class and its designer's text, as CSV "
                        "to this file (- for the standard output) and end. Shows no window: without "
                        "QT_QPA_PLATFORM set, runs on the offscreen platform."),
         QStringLiteral("file")},
        {QStringLiteral("check-fit"),
         QStringLiteral("Open every form in each language asked for and list each text that is wider than "
                        "its control (in the control's font, accelerator marks left out) and end. Shows no "
                        "window: without QT_QPA_PLATFORM set, runs on the offscreen platform. "
                        "--language-column may be given more than once; a column the database lacks, or a "
                        "database whose language columns cannot be read, ends with status 2.")},
        {QStringLiteral("all-languages"),
         QStringLiteral("With --check-fit: every language column of FormStrings in the database.")},
        {QStringLiteral("strict"),
         QStringLiteral("With --check-fit: exit with status 1 when a text is cut.")},
        {QStringLiteral("json"), QStringLiteral("With --check-fit: write the findings as a JSON array.")},
    });
    // Read before the application starts, so that --help and mistakes need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments)) Refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                        QStringLiteral("orvane-gallery"))),
                   stdout);
        return 0;
    }
    if (parser.positionalArguments().size() > 1) Refuse(QStringLiteral("give one database at most"));

    // The gallery's own language context: the program's records are neither read nor written. The
    // database is the file given, or languages.mdb beside the gallery; the fonts are the program's
    // defaults unless given.
    // The options are checked in the order the program always has: the language's number, the font
    // size, then the database.
    const LanguageSettingsRecord defaults;
    LanguageContext context{nullptr,
                            parser.value(QStringLiteral("language-column")),
                            IntegerOption(parser, QStringLiteral("language-index"), 1, 16),
                            defaults.FontCharset,
                            defaults.FontName,
                            defaults.FontSize};
    if (parser.isSet(QStringLiteral("font"))) context.FontName = parser.value(QStringLiteral("font"));
    if (parser.isSet(QStringLiteral("font-size")))
        context.FontSize = IntegerOption(parser, QStringLiteral("font-size"), 1, 72);
    QString databasePath = ExecutableFolder() + QStringLiteral("languages.mdb");
    if (!parser.positionalArguments().isEmpty()) {
        const QFileInfo database(parser.positionalArguments().first());
        if (!database.isFile()) Refuse(QStringLiteral("no database at %1").arg(database.filePath()));
        databasePath = database.absoluteFilePath();
    }
    LanguageDatabase languageDatabase(databasePath, parser.value(QStringLiteral("provider")));
    context.Database = &languageDatabase;

    const int page = IntegerOption(parser, QStringLiteral("page"), 0, 2);
    const NamedForm* only = nullptr;
    if (parser.isSet(QStringLiteral("form"))) {
        only = FindForm(parser.value(QStringLiteral("form")));
        if (!only)
            Refuse(QStringLiteral("no form named \"%1\"; the forms are %2")
                       .arg(parser.value(QStringLiteral("form")), FormNames()));
    }

    const QString keys = parser.value(QStringLiteral("keys"));
    const bool checkFit = parser.isSet(QStringLiteral("check-fit"));
    const QString dump = parser.value(QStringLiteral("dump-texts"));
    const QString screenshot = parser.value(QStringLiteral("screenshot"));
    if (!checkFit)
        for (const char* option : {"all-languages", "strict", "json"})
            if (parser.isSet(QLatin1String(option)))
                Refuse(QStringLiteral("--%1 goes with --check-fit").arg(QLatin1String(option)));

    // Only the gallery left open for a user needs a display. Listing keys and checking the fit build
    // the forms but show none on a screen; the texts and the picture of a window are read back from
    // its widgets, which the offscreen platform lays out and paints as well as a screen: a display
    // named is used, and without one they run offscreen.
    const bool interactive = keys.isEmpty() && !checkFit && dump.isEmpty() && screenshot.isEmpty();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (!keys.isEmpty() || checkFit || (!interactive && !DisplayNamed()))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        else if (!DisplayNamed())
            Refuse(
                QStringLiteral("no display to show the gallery on (DISPLAY and WAYLAND_DISPLAY are unset); "
                               "--dump-texts, --screenshot, --keys and --check-fit need none"));
    }
    qtMessageHandler = qInstallMessageHandler(StartupMessage);
    QApplication app(argc, argv);
    QuietenQtFileWarnings();
    qInstallMessageHandler(qtMessageHandler);
    QApplication::setApplicationName(QStringLiteral("orvane-gallery"));
    QApplication::setQuitOnLastWindowClosed(true);
    // No localiser while the keys are listed, so that the dialogs keep their designer's texts.
    if (!keys.isEmpty()) return WriteKeys(keys);

    // The locate and filter dialogs ask the installed localiser for their texts.
    LanguageLocaliser localiser(context);
    const ScopedInstall<TLocaliser*> installed(InstallLocaliser, &localiser);
    if (checkFit) {
        // What the check is to read must be there: a database it cannot read or a column it lacks
        // ends the check with status 2 rather than a report of nothing cut.
        const QString shown =
            parser.positionalArguments().isEmpty() ? databasePath : parser.positionalArguments().first();
        const std::vector<Language> present = DatabaseLanguages(context, shown);
        QStringList names;
        for (const Language& language : present)
            names << language.Column;
        std::vector<Language> languages;
        if (parser.isSet(QStringLiteral("all-languages")))
            languages = present;
        else
            for (const QString& column : parser.values(QStringLiteral("language-column"))) {
                if (!names.contains(column, Qt::CaseInsensitive))
                    Refuse(QStringLiteral("%1 has no language column %2 in FormStrings; it has %3")
                               .arg(shown, column, names.join(QStringLiteral(", "))));
                languages.push_back({column, context.LanguageIndex});
            }
        return CheckFitOfForms(context, languages, parser.isSet(QStringLiteral("json")),
                               parser.isSet(QStringLiteral("strict")));
    }
    std::unique_ptr<TForm> form;
    if (!only || QLatin1String(only->Name) == QLatin1String("frmGallery")) {
        auto* gallery = new TfrmGallery(nullptr, false);
        TranslateForm(context, gallery, true);
        gallery->ShowPage(page);
        form.reset(gallery);
    } else {
        form = CreateTranslated(*only, context);
    }
    TForm& window = *form;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();

    if (!interactive) {
        // After the first paint, so that what is written is what is on the screen; then the end.
        QTimer::singleShot(300, &window, [&] {
            if (!dump.isEmpty()) {
                const QByteArray texts = VisibleTexts(window).join(QLatin1Char('\n')).toUtf8() + '\n';
                if (const QString error = WriteOutput(dump, texts); !error.isEmpty())
                    return QApplication::exit(Complain(QStringLiteral("cannot write %1: %2").arg(dump, error)));
            }
            if (!screenshot.isEmpty())
                if (const QString error = WriteOutput(screenshot, PngOf(window)); !error.isEmpty())
                    return QApplication::exit(Complain(QStringLiteral("cannot write %1: %2").arg(screenshot, error)));
            QApplication::exit(0);
        });
    }
    return QApplication::exec();
}
