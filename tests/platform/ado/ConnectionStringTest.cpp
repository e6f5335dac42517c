/*
 * Tests for ConnectionString, which Parse builds from semicolon-separated key=value segments and
 * Compose writes from a provider, a data source and a password. Parse drops empty segments and
 * spaces around keys and values, unquotes quoted values, and lets a later key replace an earlier
 * one. Value, Has and the named getters then look keys up whatever their case. A string Parse
 * refuses throws a DatabaseError whose message gives a position in the string but none of its
 * text.
 */
#include "platform/ado/ConnectionString.h"
#include "platform/ado/DatabaseError.h"

#include <gtest/gtest.h>

using namespace ado;
using namespace Qt::StringLiterals;

TEST(ConnectionString, ReadsTheProgramsTemplate) {
    const auto c =
        ConnectionString::Parse(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/orvane/languages.mdb;"
                                "Persist Security Info=False;Jet OLEDB:Database Password=wxqv_5831"_s);
    EXPECT_EQ(c.Provider(), u"Microsoft.Jet.OLEDB.4.0"_s);
    EXPECT_EQ(c.DataSource(), u"/opt/orvane/languages.mdb"_s);
    EXPECT_EQ(c.DatabasePassword(), u"wxqv_5831"_s);
    // Only the case of the key differs from how it was written, and both spellings find the same
    // entry; Value of an absent key returns an empty QString rather than throwing.
    EXPECT_EQ(c.Value(u"persist security info"_s), u"False"_s);
    EXPECT_EQ(c.Value(u"PERSIST SECURITY INFO"_s), u"False"_s);
    EXPECT_EQ(c.Value(u"jet oledb:database password"_s), u"wxqv_5831"_s);
    EXPECT_TRUE(c.Has(u"JET OLEDB:DATABASE PASSWORD"_s));
    EXPECT_FALSE(c.Has(u"User ID"_s));
    EXPECT_EQ(c.Value(u"User ID"_s), QString());
}

// Every connection string of the system is composed in one place: the program's template as it
// stands for a plain path, and every value back as it was for a path or password that needs quoting.
TEST(ConnectionString, ComposedValuesReadBackAsTheyWere) {
    // The composed string puts Persist Security Info=False between the data source and the
    // password, and for plain values it must match the template character for character.
    EXPECT_EQ(ConnectionString::Compose(u"Microsoft.Jet.OLEDB.4.0"_s, u"/opt/orvane/languages.mdb"_s,
                                        u"wxqv_5831"_s),
              u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/orvane/languages.mdb;"
              "Persist Security Info=False;Jet OLEDB:Database Password=wxqv_5831"_s);
    const QString values[] = {
        u"/tmp/a;b.mdb"_s, u"/tmp/say \"x\".mdb"_s, u"/tmp/it's.mdb"_s, u" padded "_s, u""_s, u"p=w;d"_s};
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        // The same awkward value fills all three fields at once, so a ';', '=', quote, edge space
        // or empty value in one field must not spill into the next one when it is parsed back.
        const auto c = ConnectionString::Parse(ConnectionString::Compose(v, v, v));
        EXPECT_EQ(c.Provider(), v);
        EXPECT_EQ(c.DataSource(), v);
        EXPECT_EQ(c.DatabasePassword(), v);
    }
}

TEST(ConnectionString, ValuesAsWritten) {
    const struct {
        QString text;
        QString key;
        QString value;
    } cases[] = {
        // Quoting lets a value hold ';', the other quote, and its own quote doubled.
        {uR"(Data Source="/tmp/a;b.mdb")"_s, u"data source"_s, u"/tmp/a;b.mdb"_s},
        {uR"(Jet OLEDB:Database Password='pa;ss''word')"_s, u"Jet OLEDB:Database Password"_s,
         u"pa;ss'word"_s},
        {uR"(Password="say ""hi""";Provider=x)"_s, u"Password"_s, uR"(say "hi")"_s},
        {uR"(Password="it's")"_s, u"Password"_s, u"it's"_s},
        {uR"(Password="")"_s, u"Password"_s, u""_s},
        // Spaces around keys and values go, inside quotes they stay.
        {u"  Data Source  =  /tmp/x y.mdb  ;"_s, u"Data Source"_s, u"/tmp/x y.mdb"_s},
        {u"Provider=x\r\n;\tData Source =\t\"  padded \" \t;"_s, u"data source"_s, u"  padded "_s},
        // Unquoted values take '=' and quotes literally.
        {u"Password=a=b"_s, u"Password"_s, u"a=b"_s},
        {uR"(Password=ab"c')"_s, u"Password"_s, uR"(ab"c')"_s},
        // Empty segments anywhere; a later key replaces an earlier one.
        {u";;Provider=x;;;"_s, u"Provider"_s, u"x"_s},
        {u"PROVIDER=x;provider=y"_s, u"Provider"_s, u"y"_s},
        {u"Provider=x;Provider="_s, u"Provider"_s, u""_s},
        {u"DATA SOURCE=/tmp/ä.mdb"_s, u"data source"_s, u"/tmp/ä.mdb"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A DatabaseError is caught here so that a refused string fails only its own case, with
        // the error's text, and the loop goes on to the rest.
        try {
            const auto parsed = ConnectionString::Parse(c.text);
            EXPECT_TRUE(parsed.Has(c.key));
            EXPECT_EQ(parsed.Value(c.key), c.value);
        } catch (const DatabaseError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(ConnectionString, EmptyStringHoldsNothing) {
    // An empty string, and one made only of spaces and empty segments, both parse without error
    // and hold no entries.
    for (const auto& text : {u""_s, u" ; ;"_s}) {
        const auto c = ConnectionString::Parse(text);
        EXPECT_FALSE(c.Has(u"Provider"_s));
        EXPECT_EQ(c.Provider(), QString());
    }
}

// Positions count from the start of the whole string and point past the segment's leading spaces:
// in "Provider=x;  …", ';' is at 10 and the two spaces are at 11 and 12, so the bad segment is
// reported at 13.
TEST(ConnectionString, RefusesMalformedStringsWithoutEchoingThem) {
    const struct {
        QString text;
        QString message; // a fragment of it
    } cases[] = {
        {u"Provider"_s, u"segment without '=' at position 0"_s},
        {u"Provider=x;  wxqv_5831 ;Data Source=y"_s, u"segment without '=' at position 13"_s},
        {u"=wxqv_5831"_s, u"'=' without a key at position 0"_s},
        {u"Provider=x;  =wxqv_5831"_s, u"'=' without a key at position 13"_s},
        {uR"(Jet OLEDB:Database Password="wxqv_5831)"_s, u"unterminated quoted value at position 28"_s},
        {uR"(Password='wxqv_5831'')"_s, u"unterminated quoted value at position 9"_s},
        {uR"(Password="wxqv"_5831;Provider=x)"_s, u"text after a quoted value at position 15"_s},
        {uR"(Password='wxqv' '_5831')"_s, u"text after a quoted value at position 16"_s},
    };
    // For quoted values the position is that of the opening quote (28 and 9 here), or of the first
    // stray character after the closing quote. Spaces after the quote are skipped, so "'wxqv'
    // '_5831'" reports 16, the second opening quote, rather than 15.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        try {
            ConnectionString::Parse(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const DatabaseError& e) {
            // Every refusal begins with the same prefix, so a caller or a log search can tell a
            // malformed string from other database errors.
            EXPECT_TRUE(e.Message().startsWith(u"malformed connection string: "_s)) << e.what();
            EXPECT_TRUE(e.Message().contains(c.message)) << e.what();
            // The string holds the database password; messages end up in logs.
            EXPECT_FALSE(e.Message().contains(u"wxqv"_s)) << e.what();
        }
    }
}
