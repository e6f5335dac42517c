// gettext PO files, read and written through libgettextpo, gettext's own library: it knows the
// escaping, the line wrapping, the header and the flags as every other gettext tool does.

#include "langdb/Csv.h"
#include "langdb/PseudoText.h"
#include "langdb/SourceFile.h"
#include "langdb/TranslationFormats.h"
#include "platform/jet/Text.h"

#include <gettext-po.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace langdb {

namespace fs = std::filesystem;

namespace {

struct IteratorFree {
    void operator()(po_message_iterator_t i) const { po_message_iterator_free(i); }
};
using IteratorPtr = std::unique_ptr<std::remove_pointer_t<po_message_iterator_t>, IteratorFree>;

// The library frees a message without its context (gettext 0.21 up to 1.0 at least); setting the
// context to none frees it, and stays harmless should a later version free it itself.
struct PoFileFree {
    void operator()(po_file_t f) const {
        for (const char* const* domain = po_file_domains(f); domain && *domain; ++domain) {
            const IteratorPtr it(po_message_iterator(f, *domain));
            while (po_message_t m = po_next_message(it.get()))
                po_message_set_msgctxt(m, nullptr);
        }
        po_file_free(f);
    }
};
using PoFilePtr = std::unique_ptr<std::remove_pointer_t<po_file_t>, PoFileFree>;

struct MallocFree {
    void operator()(char* p) const { std::free(p); }
};
using MallocString = std::unique_ptr<char, MallocFree>;

// The library reports problems through a handler without a user pointer; the problems of the one
// call in progress on this thread go to its scope.
struct Problem {
    std::string file;
    std::size_t line = 0;
    std::string message;
};
class ProblemScope;
thread_local ProblemScope* scope = nullptr;

// Collects the problems of one library call and turns the first into a SourceError. The library
// may know the file by another name (a memory file); problems are told by the user's name.
class ProblemScope {
public:
    explicit ProblemScope(std::string file, std::string libraryName = {})
        : file_(std::move(file)), libraryName_(std::move(libraryName)) {
        scope = this;
    }
    ~ProblemScope() { scope = nullptr; }
    ProblemScope(const ProblemScope&) = delete;
    ProblemScope& operator=(const ProblemScope&) = delete;

    void Record(int severity, const char* file, std::size_t line, const char* text) {
        if (severity == PO_SEVERITY_WARNING) return;
        std::string name = file ? file : "";
        if (name.empty() || name == libraryName_) name = file_;
        Problem p{std::move(name), line == static_cast<std::size_t>(-1) ? 0 : line, text ? text : ""};
        while (!p.message.empty() && p.message.back() == '\n')
            p.message.pop_back();
        list_.push_back(p);
        // The handler must not return from a fatal error.
        if (severity == PO_SEVERITY_FATAL_ERROR) throw SourceError(p.file, p.line, 0, p.message);
    }

    void ThrowIfAny() const {
        if (list_.empty()) return;
        const Problem& p = list_.front();
        std::string message = p.message;
        if (list_.size() > 1) message += " (and " + std::to_string(list_.size() - 1) + " more problems)";
        throw SourceError(p.file, p.line, 0, message);
    }

private:
    std::string file_;
    std::string libraryName_;
    std::vector<Problem> list_;
};

void XError(int severity, po_message_t, const char* file, std::size_t line, std::size_t, int,
            const char* text) {
    if (scope) scope->Record(severity, file, line, text);
}

void XError2(int severity, po_message_t, const char* file1, std::size_t line1, std::size_t, int,
             const char* text1, po_message_t, const char*, std::size_t, std::size_t, int, const char*) {
    if (scope) scope->Record(severity, file1, line1, text1);
}

const po_xerror_handler Handler = {XError, XError2};

// The library reads and writes by file name only. A file in memory gives it one, so that an input
// is read once (a pipe or standard input as well as a file), and an output's bytes go where every
// other file of ours goes (under a temporary name beside it, synced, renamed into place).
class MemoryFile {
public:
    explicit MemoryFile(const std::string& user) : user_(user), fd_(memfd_create("orvane-po", MFD_CLOEXEC)) {
        if (fd_ < 0) Fail();
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string Name() const { return "/proc/self/fd/" + std::to_string(fd_); }

    void Write(const std::string& bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail();
            done += static_cast<std::size_t>(n);
        }
    }

    std::string Read() {
        if (::lseek(fd_, 0, SEEK_SET) != 0) Fail();
        std::string bytes;
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail();
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }

private:
    [[noreturn]] void Fail() const {
        throw SourceError(user_, std::string("cannot use memory: ") + std::strerror(errno));
    }

    std::string user_;
    int fd_;
};

std::string HeaderText(const TranslationCatalogue& c) {
    const std::string date = CreationDate();
    std::string h = "Project-Id-Version: Orvane languages\n"
                    "Report-Msgid-Bugs-To: \n"
                    "POT-Creation-Date: " +
                    date + "\n";
    if (c.isTemplate)
        h += "PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\n"
             "Last-Translator: FULL NAME <EMAIL@ADDRESS>\n"
             "Language-Team: LANGUAGE <LL@li.org>\n"
             "Language: \n";
    else
        h += "PO-Revision-Date: " + date +
             "\n"
             "Last-Translator: \n"
             "Language-Team: \n"
             "Language: " +
             c.language + "\n";
    h += "MIME-Version: 1.0\n"
         "Content-Type: text/plain; charset=UTF-8\n"
         "Content-Transfer-Encoding: 8bit\n"
         "X-Generator: " +
         GeneratorName() + "\n";
    if (!c.isTemplate) h += "X-Orvane-Column: " + c.column + "\n";
    return h;
}

void AddReference(po_message_t m, const std::string& reference) {
    // "MessageStrings:207" as a file and line, as gettext writes and tools split references.
    const auto colon = reference.rfind(':');
    if (colon != std::string::npos && colon + 1 < reference.size() &&
        reference.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        po_message_add_filepos(
            m, reference.substr(0, colon).c_str(),
            static_cast<std::size_t>(std::strtoul(reference.c_str() + colon + 1, nullptr, 10)));
    } else {
        po_message_add_filepos(m, reference.c_str(), static_cast<std::size_t>(-1));
    }
}

// Lines holding a message's msgid keyword, in file order: the library keeps no line numbers of its
// own, and gives messages in the order they stand in the file.
std::vector<std::size_t> MsgidLines(const std::string& data) {
    std::vector<std::size_t> lines;
    std::size_t line = 1;
    for (std::size_t start = 0; start < data.size();) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        std::string_view text(data.data() + start, end - start);
        if (text.starts_with("#~")) {
            text.remove_prefix(2);
            while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
                text.remove_prefix(1);
        }
        if (text.starts_with("msgid") && text.size() > 5 &&
            (text[5] == ' ' || text[5] == '\t' || text[5] == '"'))
            lines.push_back(line);
        ++line;
        start = end + 1;
    }
    return lines;
}

// The line, counted from 1, that holds the byte at offset.
std::size_t LineAt(const std::string& data, std::size_t offset) {
    const auto end = data.begin() + static_cast<std::ptrdiff_t>(std::min(offset, data.size()));
    return 1 + static_cast<std::size_t>(std::count(data.begin(), end, '\n'));
}

std::size_t LineOf(const std::string& data, std::string_view needle, std::size_t fallback) {
    const auto at = data.find(needle);
    return at == std::string::npos ? fallback : LineAt(data, at);
}

bool HasLine(const char* comments, std::string_view wanted) {
    if (!comments) return false;
    std::string_view text(comments);
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line == wanted) return true;
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return false;
}

// The default domain's header entry, found as po_file_domain_header finds it: that function hands
// out a copy that its interface gives no one to free.
const char* DomainHeader(po_file_t file) {
    const IteratorPtr it(po_message_iterator(file, nullptr));
    while (po_message_t m = po_next_message(it.get()))
        if (!po_message_msgctxt(m) && *po_message_msgid(m) == '\0' && !po_message_is_obsolete(m))
            return po_message_msgstr(m);
    return nullptr;
}

// A charset a file may name: the one it is read as, or a placeholder.
bool AcceptedCharset(const std::string& charset) {
    return charset.empty() || strcasecmp(charset.c_str(), "UTF-8") == 0 ||
           strcasecmp(charset.c_str(), "UTF8") == 0 || strcasecmp(charset.c_str(), "ASCII") == 0 ||
           strcasecmp(charset.c_str(), "US-ASCII") == 0 || charset == "CHARSET";
}

// Makes the library read the bytes of a file as they are while it lives. Left to itself, the
// library converts from whatever charset an entry it takes for the header names, as it reads, and
// aborts the process on converters that hold a character back (CP1255 waits for a combining mark).
// Which entry it takes for the header cannot be told reliably before it reads a malformed file, so
// it is kept from converting at all: gettext reads the switch it has for old PO files from the
// environment at each header. The charset is checked after the read, and only UTF-8 is taken.
// The environment is process-wide: LibraryRead takes the library for one read at a time.
class BytesAsTheyAre {
public:
    BytesAsTheyAre() {
        if (const char* value = std::getenv(Switch)) previous_ = value;
        setenv(Switch, "1", 1);
    }
    ~BytesAsTheyAre() {
        if (previous_)
            setenv(Switch, previous_->c_str(), 1);
        else
            unsetenv(Switch);
    }
    BytesAsTheyAre(const BytesAsTheyAre&) = delete;
    BytesAsTheyAre& operator=(const BytesAsTheyAre&) = delete;

private:
    static constexpr const char* Switch = "OLD_PO_FILE_INPUT";
    std::optional<std::string> previous_;
};

std::string Charset(const char* header) {
    if (!header) return "";
    const MallocString type(po_header_field(header, "Content-Type"));
    if (!type) return "";
    const std::string value(type.get());
    const auto at = value.find("charset=");
    if (at == std::string::npos) return "";
    std::string charset = value.substr(at + 8);
    charset.erase(std::find_if(charset.begin(), charset.end(), [](char c) { return c == ';' || c == ' '; }),
                  charset.end());
    return charset;
}

// The one way to the library's reader and writer, with what it needs worked around: it reads and
// writes by file name only (a memory file), and reads with the charset switch set. The switch is an
// environment variable, so reads, and the writes that share the library with them, go one at a time.
std::mutex libraryInUse;

// The library's reading of data; problems name path.
PoFilePtr LibraryRead(const std::string& path, const std::string& data) {
    const std::lock_guard lock(libraryInUse);
    MemoryFile memory(path);
    memory.Write(data);
    ProblemScope problems(path, memory.Name());
    PoFilePtr file = [&] {
        const BytesAsTheyAre raw;
        return PoFilePtr(po_file_read(memory.Name().c_str(), &Handler));
    }();
    problems.ThrowIfAny();
    if (!file) throw SourceError(path, std::string("cannot read: ") + std::strerror(errno));
    return file;
}

// The bytes the library writes for file; problems name path.
std::string LibraryWrite(po_file_t file, const std::string& path) {
    const std::lock_guard lock(libraryInUse);
    MemoryFile memory(path);
    {
        ProblemScope problems(path, memory.Name());
        if (!po_file_write(file, memory.Name().c_str(), &Handler))
            throw SourceError(path, std::string("cannot write: ") + std::strerror(errno));
        problems.ThrowIfAny();
    }
    return memory.Read();
}

} // namespace

namespace {

// The lines of a comment block, as the library keeps it ("line\nline").
std::vector<std::string> CommentLines(const char* comments) {
    std::vector<std::string> lines;
    if (!comments || !*comments) return lines;
    std::string_view text(comments);
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

bool IsOurLine(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    return line == EmptyTranslationMark || BaseOfLine(line).has_value() || KeyOfLine(line).has_value();
}

std::optional<std::string> BaseOfComments(const char* comments) {
    for (const std::string& line : CommentLines(comments))
        if (auto base = BaseOfLine(line)) return base;
    return std::nullopt;
}

PoFilePtr ParsePo(const std::string& path, const std::string& data);

// The gettext format flag of an English text with placeholders, so that msgfmt --check compares
// them with the translation's: object-pascal-format when one is numbered as Format numbers them
// ("%0:s"), c-format for printf's ("%s", "%5.2f"), none for other kinds ("%1", "{0}").
const char* FormatFlag(const std::string& english) {
    bool printf = false;
    for (const QString& p : Placeholders(QString::fromStdString(english))) {
        if (!p.startsWith(u'%') || p.size() < 2) continue;
        qsizetype i = 1;
        while (i < p.size() && p[i].isDigit())
            ++i;
        if (i > 1 && i < p.size() && p[i] == u':') return "object-pascal-format";
        if (i == p.size()) continue; // "%1": numbered as Qt numbers them
        printf = true;
    }
    return printf ? "c-format" : nullptr;
}

// A message as it stands, for the header and the entries that become obsolete.
po_message_t CopyMessage(po_message_t from) {
    po_message_t m = po_message_create();
    if (const char* c = po_message_msgctxt(from)) po_message_set_msgctxt(m, c);
    po_message_set_msgid(m, po_message_msgid(from));
    if (const char* plural = po_message_msgid_plural(from)) {
        po_message_set_msgid_plural(m, plural);
        for (int i = 0; const char* text = po_message_msgstr_plural(from, i); ++i)
            po_message_set_msgstr_plural(m, i, text);
    } else {
        po_message_set_msgstr(m, po_message_msgstr(from));
    }
    if (const char* c = po_message_comments(from); c && *c) po_message_set_comments(m, c);
    if (const char* c = po_message_extracted_comments(from); c && *c) po_message_set_extracted_comments(m, c);
    for (int i = 0; po_filepos_t pos = po_message_filepos(from, i); ++i)
        po_message_add_filepos(m, po_filepos_file(pos), po_filepos_start_line(pos));
    if (const char* c = po_message_prev_msgctxt(from)) po_message_set_prev_msgctxt(m, c);
    if (const char* c = po_message_prev_msgid(from)) po_message_set_prev_msgid(m, c);
    if (const char* c = po_message_prev_msgid_plural(from)) po_message_set_prev_msgid_plural(m, c);
    po_message_set_obsolete(m, po_message_is_obsolete(from));
    po_message_set_fuzzy(m, po_message_is_fuzzy(from));
    for (const char* const* format = po_format_list(); format && *format; ++format)
        if (po_message_is_format(from, *format)) po_message_set_format(m, *format, 1);
    return m;
}

} // namespace

void WritePo(const TranslationCatalogue& catalogue, const fs::path& output, const std::string* existing,
             ExportMerge& merge) {
    // The file being updated: its messages by context, in file order.
    PoFilePtr old;
    po_message_t oldHeader = nullptr;
    std::vector<std::pair<po_message_t, std::size_t>> oldMessages; // with their lines
    std::unordered_map<std::string, std::size_t> byContext;
    if (existing) {
        old = ParsePo(output.string(), *existing);
        const std::vector<std::size_t> lines = MsgidLines(*existing);
        std::size_t index = 0;
        for (const char* const* domain = po_file_domains(old.get()); domain && *domain; ++domain) {
            const IteratorPtr it(po_message_iterator(old.get(), *domain));
            while (po_message_t m = po_next_message(it.get())) {
                const std::size_t line = index < lines.size() ? lines[index] : 0;
                ++index;
                const char* context = po_message_msgctxt(m);
                const bool obsolete = po_message_is_obsolete(m) != 0;
                if (!context && !obsolete && *po_message_msgid(m) == '\0' && !oldHeader) {
                    oldHeader = m;
                    continue;
                }
                if (context && !obsolete && !po_message_msgid_plural(m))
                    byContext.emplace(context, oldMessages.size());
                oldMessages.emplace_back(m, line);
            }
        }
        if (oldHeader && !catalogue.language.empty())
            if (const MallocString language{po_header_field(po_message_msgstr(oldHeader), "Language")})
                if (std::string tag = language.get(); !tag.empty() && !SameLanguage(tag, catalogue.language))
                    throw SourceError(output.string(), "the file there is for language " + tag + ", not " +
                                                           catalogue.language +
                                                           "; export to another file, or give --replace");
    }
    std::vector<bool> used(oldMessages.size(), false);

    const PoFilePtr file(po_file_create());
    {
        const IteratorPtr it(po_message_iterator(file.get(), nullptr));
        if (oldHeader) {
            po_message_insert(it.get(), CopyMessage(oldHeader));
        } else {
            po_message_t header = po_message_create();
            po_message_set_msgid(header, "");
            po_message_set_msgstr(header, HeaderText(catalogue).c_str());
            if (catalogue.isTemplate) po_message_set_fuzzy(header, 1);
            po_message_insert(it.get(), header);
        }
        for (const TranslationUnit& unit : catalogue.units) {
            if (unit.source.empty()) {
                ++merge.emptySourceLeftOut;
                continue;
            }
            po_message_t before = nullptr;
            ExistingEntry entry;
            if (const auto found = byContext.find(unit.context); found != byContext.end()) {
                used[found->second] = true;
                before = oldMessages[found->second].first;
                entry.source = po_message_msgid(before);
                const std::string text = po_message_msgstr(before);
                entry.draft = po_message_is_fuzzy(before) != 0;
                if (!text.empty() ||
                    (!entry.draft && HasLine(po_message_comments(before), EmptyTranslationMark)))
                    entry.target = text;
                entry.base = BaseOfComments(po_message_comments(before));
                if (const char* prev = po_message_prev_msgid(before)) entry.previousSource = prev;
                entry.line = oldMessages[found->second].second;
            }
            const MergedEntry merged = MergeEntry(unit, before ? &entry : nullptr, output.string(), merge);

            po_message_t m = po_message_create();
            po_message_set_msgctxt(m, unit.context.c_str());
            po_message_set_msgid(m, unit.source.c_str());
            po_message_set_msgstr(m, merged.target ? merged.target->c_str() : "");
            if (!unit.comment.empty()) po_message_set_extracted_comments(m, unit.comment.c_str());
            // The translator's own comments first, then what import reads.
            std::string comments;
            if (before)
                for (const std::string& line : CommentLines(po_message_comments(before)))
                    if (!IsOurLine(line)) comments += line + "\n";
            if (!merged.base.empty()) comments += BaseLine(merged.base) + "\n";
            if (merged.target && merged.target->empty()) comments += std::string(EmptyTranslationMark) + "\n";
            if (!comments.empty()) po_message_set_comments(m, comments.c_str());
            AddReference(m, unit.reference);
            if (merged.draft) po_message_set_fuzzy(m, 1);
            if (merged.previousSource) po_message_set_prev_msgid(m, merged.previousSource->c_str());
            if (const char* format = FormatFlag(unit.source)) po_message_set_format(m, format, 1);
            po_message_insert(it.get(), m);
        }
        // What the sources no longer have stays, obsolete, after the rest.
        for (std::size_t i = 0; i < oldMessages.size(); ++i) {
            if (used[i]) continue;
            po_message_t m = CopyMessage(oldMessages[i].first);
            if (!po_message_is_obsolete(m)) {
                po_message_set_obsolete(m, 1);
                ++merge.obsolete;
            }
            po_message_insert(it.get(), m);
        }
    }

    WriteAtomically(output, LibraryWrite(file.get(), output.string()));
}

namespace {

// The messages of a PO files bytes, read by the library; a charset other than UTF-8 and text that
// is not UTF-8 are refused.
PoFilePtr ParsePo(const std::string& path, const std::string& data) {
    PoFilePtr file = LibraryRead(path, data);
    if (const char* header = DomainHeader(file.get())) {
        const std::string charset = Charset(header);
        const std::vector<std::size_t> lines = MsgidLines(data);
        if (!AcceptedCharset(charset))
            throw SourceError(path, LineOf(data, "charset=", lines.empty() ? 1 : lines.front()), 0,
                              "the file is in " + charset + "; save it as UTF-8");
    }
    // The library took the bytes as they are; comments and references are UTF-8 too.
    if (std::size_t bad = 0; !jet::Utf8ToUtf16(data, &bad))
        throw SourceError(path, LineAt(data, bad), 0, "text that is not valid UTF-8");
    return file;
}

} // namespace

TranslationFile ReadPo(const fs::path& input) {
    TranslationFile result;
    result.path = input.string();
    const std::string data = ReadWholeFile(input); // once: a pipe or standard input as well as a file
    const std::vector<std::size_t> lines = MsgidLines(data);
    const PoFilePtr file = ParsePo(result.path, data);

    const char* header = DomainHeader(file.get());
    const std::size_t headerLine = lines.empty() ? 1 : lines.front();
    if (header) {
        if (const MallocString language{po_header_field(header, "Language")}) {
            result.language = language.get();
            while (!result.language.empty() && result.language.back() == ' ')
                result.language.pop_back();
        }
        result.languageLine = LineOf(data, "\"Language:", headerLine);
    }

    std::size_t index = 0; // the message's place in the file
    for (const char* const* domain = po_file_domains(file.get()); domain && *domain; ++domain) {
        const IteratorPtr it(po_message_iterator(file.get(), *domain));
        while (po_message_t m = po_next_message(it.get())) {
            const std::size_t line = index < lines.size() ? lines[index] : 0;
            ++index;
            const char* context = po_message_msgctxt(m);
            const bool obsolete = po_message_is_obsolete(m) != 0;
            if (!context && !obsolete && *po_message_msgid(m) == '\0') continue; // the header
            if (po_message_msgid_plural(m))
                throw SourceError(result.path, line, 0,
                                  "a plural entry: the language database has no plural forms");
            ReadUnit unit;
            unit.line = line;
            unit.context = context ? context : "";
            unit.source = po_message_msgid(m);
            const std::string text = po_message_msgstr(m);
            for (const std::string* s : {&std::as_const(unit.context), &std::as_const(unit.source), &text})
                if (!jet::Utf8ToUtf16(*s))
                    throw SourceError(result.path, line, 0, "text that is not valid UTF-8");
            for (int i = 0; po_filepos_t pos = po_message_filepos(m, i); ++i) {
                std::string reference = po_filepos_file(pos);
                if (const std::size_t n = po_filepos_start_line(pos); n != static_cast<std::size_t>(-1))
                    reference += ":" + std::to_string(n);
                unit.references.push_back(std::move(reference));
            }
            unit.base = BaseOfComments(po_message_comments(m));
            for (const std::string& comment : CommentLines(po_message_comments(m)))
                if (auto key = KeyOfLine(comment)) unit.keyNote = *key;
            if (const char* prev = po_message_prev_msgid(m)) unit.previousSource = prev;
            if (obsolete) {
                unit.state = ReadUnit::State::Obsolete;
            } else if (po_message_is_fuzzy(m)) {
                unit.state = ReadUnit::State::NotFinal;
                unit.stateName = "fuzzy";
                if (!text.empty()) unit.draft = text;
            } else if (!text.empty() || HasLine(po_message_comments(m), EmptyTranslationMark)) {
                unit.target = text;
            }
            result.units.push_back(std::move(unit));
        }
    }
    if (index != lines.size()) // a message the library did not keep: lines would be misleading
        for (ReadUnit& unit : result.units)
            unit.line = 0;
    return result;
}

} // namespace langdb
