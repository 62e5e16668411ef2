// Fails on a QML Text or Label whose text is bound to anything but a literal and that
// names no textFormat: such an item guesses the format (AutoText), so a name or title
// that looks like markup is shown as markup and its images are fetched.
//
// Usage: qml_text_format_check [--expect N] <folder>...
// scans every .qml file below each folder; with --expect, passes when exactly N are found
// (the check's own fixture).

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Newline is a token of its own because a line end can finish a QML statement. Name also takes in
// regular expressions and templates with substitutions, so that isLiteral turns them down.
enum class Kind { Name, String, Number, Punct, Newline };

struct Token {
    Kind kind;
    // The source text, with quotes kept on strings; empty for a Newline, so comparing text alone
    // never matches one.
    QString text;
    int line;
};

// Tells a regular expression from a division by the last token that is not a newline. After a
// value, as in "a / b" or "f(x) / 2", the slash divides; after an operator, an opening bracket,
// "return" or at the very start it opens a pattern.
bool regexMayStart(const QList<Token> &tokens)
{
    for (qsizetype i = tokens.size() - 1; i >= 0; --i) {
        const Token &t = tokens[i];
        if (t.kind == Kind::Newline)
            continue;
        if (t.kind == Kind::Punct)
            return t.text != ")" && t.text != "]" && t.text != "}";
        return t.kind == Kind::Name && (t.text == "return" || t.text == "typeof");
    }
    return true;
}

// Splits the source in one pass and drops comments and blanks. Any other character becomes a Punct
// of its own, so "&&" arrives as two tokens, and the parser's comparisons count on that.
QList<Token> tokenize(const QString &src)
{
    QList<Token> tokens;
    int line = 1;
    const qsizetype n = src.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = src[i];
        if (c == '\n') {
            // The token gets the number of the line it ends, and only then does the count go up.
            tokens.append({Kind::Newline, {}, line++});
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            // Stops in front of the line end, so the Newline token is still made and the statement
            // before the comment still ends.
            while (i < n && src[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            i += 2;
            // Line ends inside a block comment are counted but give no token, so such a comment
            // does not split a statement.
            while (i + 1 < n && !(src[i] == '*' && src[i + 1] == '/')) {
                if (src[i] == '\n')
                    ++line;
                ++i;
            }
            i += 2;
        } else if (c == '"' || c == '\'' || c == '`') {
            // A string may run over several lines; it is reported at the line where it opens.
            const int start = line;
            qsizetype j = i + 1;
            while (j < n && src[j] != c) {
                // The character after a backslash is stepped over, so an escaped quote does not
                // close the string.
                if (src[j] == '\\')
                    ++j;
                else if (src[j] == '\n')
                    ++line;
                ++j;
            }
            // A template with substitutions is not a literal.
            const QString body = src.mid(i, j + 1 - i);
            const bool literal = c != '`' || !body.contains("${");
            tokens.append({literal ? Kind::String : Kind::Name, body, start});
            i = j + 1;
        } else if (c == '/' && regexMayStart(tokens)) {
            qsizetype j = i + 1;
            // Inside square brackets a slash is an ordinary character: "/[/]/" ends at its last
            // slash, not at the second.
            bool inClass = false;
            while (j < n && src[j] != '\n' && (inClass || src[j] != '/')) {
                if (src[j] == '\\')
                    ++j;
                else if (src[j] == '[')
                    inClass = true;
                else if (src[j] == ']')
                    inClass = false;
                ++j;
            }
            ++j;
            while (j < n && src[j].isLetter())
                ++j;
            tokens.append({Kind::Name, src.mid(i, j - i), line});
            i = j;
        } else if (c.isLetter() || c == '_' || c == '$') {
            qsizetype j = i;
            while (j < n && (src[j].isLetterOrNumber() || src[j] == '_' || src[j] == '$'))
                ++j;
            tokens.append({Kind::Name, src.mid(i, j - i), line});
            i = j;
        } else if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && (src[j].isLetterOrNumber() || src[j] == '.'))
                ++j;
            tokens.append({Kind::Number, src.mid(i, j - i), line});
            i = j;
        } else {
            tokens.append({Kind::Punct, QString(c), line});
            ++i;
        }
    }
    return tokens;
}

// The capital first letter is what separates an object, "Text {", from a grouped property, "font
// {".
bool isTypeName(const QString &name) { return !name.isEmpty() && name[0].isUpper(); }

// One object of the file: its type and its own members' bindings (name -> value tokens).
struct Object {
    QString type;
    int line = 0;
    // Keys keep their dots, as in "font.pixelSize". A property bound to an object or a list is
    // present with no tokens, so contains() still sees it.
    QHash<QString, QList<Token>> bindings;
};

// Walks the tokens by index and understands just enough QML to find objects and their bindings;
// whatever else it meets is stepped over. The methods pass indexes into m_t, which does not change
// after construction.
class Parser {
public:
    explicit Parser(QList<Token> tokens) : m_t(std::move(tokens)) {}

    // A parent is listed before its children, so the first entry is the file's root, which main
    // relies on. After an object, i rests on its closing brace and the loop steps past it.
    QList<Object> objects()
    {
        QList<Object> all;
        for (qsizetype i = 0; i < m_t.size(); ++i) {
            if (const auto start = objectStart(i)) {
                qsizetype end = i;
                parseObject(*start, i, end, all);
                i = end;
            }
        }
        return all;
    }

private:
    // Any index is allowed: outside the list it gives an empty Newline, so callers can look ahead
    // without checking bounds.
    const Token &at(qsizetype i) const
    {
        static const Token none{Kind::Newline, {}, 0};
        return i >= 0 && i < m_t.size() ? m_t[i] : none;
    }

    // "Type {" or "A.B.Type {" starting at i: the index of the "{".
    std::optional<qsizetype> objectStart(qsizetype i) const
    {
        if (at(i).kind != Kind::Name)
            return std::nullopt;
        qsizetype j = i;
        // Moves to the last part of a dotted name: for "Controls.Label {" j goes from i to i + 2,
        // and only "Label" has to begin with a capital.
        while (at(j + 1).text == "." && at(j + 2).kind == Kind::Name)
            j += 2;
        if (!isTypeName(at(j).text))
            return std::nullopt;
        qsizetype k = j + 1;
        // "Behavior on x {"
        if (at(k).text == "on" && at(k + 1).kind == Kind::Name)
            k += 2;
        // A line end in between is a token too, so the brace must stand on the same line as the
        // type.
        if (at(k).text != "{")
            return std::nullopt;
        return k;
    }

    QString typeAt(qsizetype start, qsizetype brace) const
    {
        QString name;
        // Stops at "on", so "Behavior on x {" has the type "Behavior".
        for (qsizetype i = start; i < brace && at(i).text != "on"; ++i)
            name += at(i).text;
        return name;
    }

    // Skips a balanced bracket group starting at i (an opening bracket); returns the index
    // after its closing bracket.
    qsizetype skipGroup(qsizetype i) const
    {
        // One depth serves all three kinds of bracket. Brackets inside strings do not count, being
        // part of a String token; a group that is never closed runs to the end of the list.
        int depth = 0;
        for (; i < m_t.size(); ++i) {
            const QString &s = at(i).text;
            if (at(i).kind == Kind::Punct && (s == "{" || s == "(" || s == "["))
                ++depth;
            else if (at(i).kind == Kind::Punct && (s == "}" || s == ")" || s == "]")) {
                if (--depth == 0)
                    return i + 1;
            }
        }
        return i;
    }

    // Tokens that carry an expression over a line end, whether they close one line or open the
    // next.
    static bool continues(const Token &t)
    {
        static const QSet<QString> ops{"+", "-", "*", "/", "%", "?", ":", ".", "&", "|", "=", "<", ">", "!", ",", "("};
        return t.kind == Kind::Punct && ops.contains(t.text);
    }

    // The value of a binding that starts at i: up to the end of its statement.
    qsizetype valueEnd(qsizetype i) const
    {
        while (i < m_t.size()) {
            const Token &t = at(i);
            // Groups are skipped whole, so semicolons, braces and line ends inside a function body
            // or call do not end the value.
            if (t.kind == Kind::Punct && (t.text == "{" || t.text == "(" || t.text == "[")) {
                i = skipGroup(i);
                continue;
            }
            if (t.kind == Kind::Punct && (t.text == ";" || t.text == "}"))
                return i;
            // For "a" with "+ b" on the next line, the token after the break is "+", so the value
            // goes on. If neither neighbour continues it, the value ends here.
            if (t.kind == Kind::Newline) {
                qsizetype prev = i - 1;
                while (at(prev).kind == Kind::Newline)
                    --prev;
                qsizetype next = i + 1;
                while (at(next).kind == Kind::Newline)
                    ++next;
                if (!continues(at(prev)) && !continues(at(next)))
                    return i;
            }
            ++i;
        }
        return i;
    }

    // Parses the object whose "{" is at brace; `first` is where its type name starts.
    void parseObject(qsizetype brace, qsizetype first, qsizetype &end, QList<Object> &all)
    {
        Object object;
        object.type = typeAt(first, brace);
        object.line = at(first).line;
        // An index and not a reference, because parsing a child appends to the same list and may
        // move its elements.
        const qsizetype index = all.size();
        all.append(object);
        qsizetype i = brace + 1;
        // True only at the start of a statement, so a name further along a line is not taken for a
        // binding.
        bool statementStart = true;
        while (i < m_t.size()) {
            const Token &t = at(i);
            if (t.kind == Kind::Newline || t.text == ";") {
                statementStart = true;
                ++i;
                continue;
            }
            if (t.text == "}") {
                // Points at the closing brace itself; callers add one to go past it.
                end = i;
                return;
            }
            if (!statementStart) {
                ++i;
                continue;
            }
            statementStart = false;
            if (const auto child = objectStart(i)) {
                qsizetype childEnd = i;
                parseObject(*child, i, childEnd, all);
                i = childEnd + 1;
                continue;
            }
            // [readonly|required|default] property <type> name[: value] / signal / function / enum
            qsizetype j = i;
            while (at(j).text == "readonly" || at(j).text == "required" || at(j).text == "default")
                ++j;
            if (at(j).text == "function" || at(j).text == "signal" || at(j).text == "enum") {
                // The body is skipped in one go, so that labels and assignments in script code are
                // not read as members. A signal has no body and stops at the line end.
                qsizetype k = j;
                while (k < m_t.size() && at(k).text != "{" && at(k).kind != Kind::Newline)
                    ++k;
                i = at(k).text == "{" ? skipGroup(k) : k;
                continue;
            }
            if (at(j).text == "property") {
                // property <type> name: value  (type may be list<T>)
                qsizetype k = j + 1;
                // Stops when the next token is the colon, leaving k on the property's name:
                // "items" in "property list<Item> items: []".
                while (k < m_t.size() && at(k + 1).text != ":" && at(k).kind != Kind::Newline)
                    ++k;
                j = k;
            }
            // An inline component: parsing starts again at the type after the colon, so its object
            // is collected as a child.
            if (at(j).text == "component" && at(j + 2).text == ":") {
                i = j + 3;
                statementStart = true;
                continue;
            }
            // name[.sub]: value
            QString name = at(j).text;
            qsizetype k = j + 1;
            while (at(k).text == "." && at(k + 1).kind == Kind::Name) {
                name += "." + at(k + 1).text;
                k += 2;
            }
            if (at(k).text == "{") {
                // A grouped property: font { pixelSize: 12 }
                i = skipGroup(k);
                continue;
            }
            if (at(k).text != ":") {
                ++i;
                continue;
            }
            qsizetype v = k + 1;
            if (const auto child = objectStart(v)) {
                qsizetype childEnd = v;
                parseObject(*child, v, childEnd, all);
                // Looked up again by index after the recursion. The empty value records that the
                // property is set.
                all[index].bindings.insert(name, {});
                i = childEnd + 1;
                continue;
            }
            if (at(v).text == "[") {
                // A list of objects or values.
                const qsizetype close = skipGroup(v) - 1;
                // Objects in the list are parsed as children, while separators and plain values
                // are stepped over one token at a time.
                qsizetype m = v + 1;
                while (m < close) {
                    if (const auto child = objectStart(m)) {
                        qsizetype childEnd = m;
                        parseObject(*child, m, childEnd, all);
                        m = childEnd + 1;
                    } else {
                        ++m;
                    }
                }
                all[index].bindings.insert(name, {});
                i = close + 1;
                continue;
            }
            const qsizetype stop = valueEnd(v);
            all[index].bindings.insert(name, m_t.mid(v, stop - v));
            // The token that ended the value is left for the loop: a semicolon or line end opens a
            // new statement, a brace closes the object.
            i = stop;
        }
        end = i;
    }

    QList<Token> m_t;
};

// A string literal, a translated literal, or literals joined with "+".
bool isLiteral(const QList<Token> &value)
{
    static const QSet<QString> translators{"qsTr", "qsTrId", "qsTranslate", "QT_TR_NOOP"};
    // A value needs at least one string or number, so an empty one is not a literal.
    bool any = false;
    for (const Token &t : value) {
        if (t.kind == Kind::Newline)
            continue;
        if (t.kind == Kind::String || t.kind == Kind::Number) {
            any = true;
            continue;
        }
        if (t.kind == Kind::Punct && (t.text == "+" || t.text == "(" || t.text == ")" || t.text == ","))
            continue;
        if (t.kind == Kind::Name && translators.contains(t.text))
            continue;
        // One foreign token is enough: in "a" + name it is the name, and in qsTr("Hi %1").arg(n)
        // it is the dot.
        return false;
    }
    return any;
}

QString lastPart(const QString &type) { return type.section('.', -1); }

} // namespace

int main(int argc, char **argv)
{
    int first = 1;
    // Negative means that no count was asked for, which leaves 0 free as a real expectation.
    int expected = -1;
    if (argc > 2 && std::strcmp(argv[1], "--expect") == 0) {
        expected = std::atoi(argv[2]);
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--expect N] <folder>...\n", argv[0]);
        // Exit code 2 stands for a run that could not do its work, 1 for a failed check and 0 for
        // a pass.
        return 2;
    }
    QTextStream err(stderr);
    // Types that guess the format of their text.
    QSet<QString> guessing{"Text", "Label"};
    // Every file is parsed before any is judged, since whether a type guesses can depend on a file
    // read later.
    struct File {
        QString path;
        QList<Object> objects;
    };
    QList<File> files;
    for (int a = first; a < argc; ++a) {
        QDirIterator it(QString::fromLocal8Bit(argv[a]), {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                err << "qml-text: cannot read " << path << "\n";
                return 2;
            }
            files.append({path, Parser(tokenize(QString::fromUtf8(file.readAll()))).objects()});
        }
    }
    // An empty scan fails, so a mistyped folder does not pass as a good result.
    if (files.isEmpty()) {
        err << "qml-text: no QML files found\n";
        return 2;
    }
    // A component whose root is a guessing type and names no format guesses too.
    for (bool grew = true; grew;) {
        // Repeats until a round adds nothing. If Title.qml has a Text root and BigTitle.qml a
        // Title root, and BigTitle is read first, it is caught in the second round. Each further
        // round needs a new name, so the loop ends.
        grew = false;
        for (const File &file : files) {
            if (file.objects.isEmpty())
                continue;
            const Object &root = file.objects.first();
            // Components are matched by file name alone, whatever folder or import they come from.
            const QString name = QFileInfo(file.path).baseName();
            if (guessing.contains(lastPart(root.type)) && !root.bindings.contains("textFormat")
                && !guessing.contains(name)) {
                guessing.insert(name);
                grew = true;
            }
        }
    }
    int faults = 0;
    for (const File &file : files) {
        for (const Object &object : file.objects) {
            if (!guessing.contains(lastPart(object.type)) || object.bindings.contains("textFormat"))
                continue;
            const auto text = object.bindings.constFind("text");
            if (text == object.bindings.constEnd() || isLiteral(*text))
                continue;
            // Reports the line where the value begins, which may be below the property's name; a
            // value without tokens falls back to the object's line.
            int line = object.line;
            for (const Token &t : *text) {
                if (t.kind != Kind::Newline) {
                    line = t.line;
                    break;
                }
            }
            err << file.path << ":" << line << ": " << object.type
                << " shows a bound text with no textFormat (say Text.PlainText, or the rich format it builds)\n";
            ++faults;
        }
    }
    if (expected >= 0) {
        err << "qml-text: " << faults << " found, " << expected << " expected\n";
        // Too few is a failure as well as too many, so the fixture also notices when the check
        // stops finding something.
        return faults == expected ? 0 : 1;
    }
    if (faults > 0) {
        err << "qml-text: " << faults << " item(s) guess the format of a bound text\n";
        return 1;
    }
    return 0;
}
