// Base files: the record's text form read and written, and the text of a note's cells.
#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base.h"
#include "demo.h"
#include "vault_fixture.h"

namespace base {
// Failures show the record in its own text form.
void PrintTo(const Base& b, std::ostream* os) {
    *os << b.serialize();
}
}  // namespace base

namespace {

using base::Base;

// Takes all four fields in order, so that each expected value spells out the whole record and a
// comparison leaves no field unchecked.
Base record(std::string filter, std::vector<std::string> columns, std::string sort,
            bool descending) {
    return Base{.filter = std::move(filter),
                .columns = std::move(columns),
                .sort = std::move(sort),
                .descending = descending};
}

// ---- Writing

TEST(BaseSerialize, TheDefaultBaseIsFiveLines) {
    // The default record has two columns, while a file holding just the header reads as none; the
    // two must not be confused.
    EXPECT_EQ(Base::defaults(), record("", {"pasta", "tags"}, "nome", false));
    EXPECT_EQ(Base::defaults().serialize(),
              "# Vellumark base\n"
              "filter: \"\"\n"
              "columns: [\"pasta\", \"tags\"]\n"
              "sort: \"nome\"\n"
              "descending: false\n");
}

TEST(BaseSerialize, OnlyWhatJsonRequiresIsEscaped) {
    // Accents, "#" and "/" stay as they are. The quotes, the backslash, the tab and the line break
    // are escaped, which also keeps each value on one line, as the line-based format needs.
    const Base b = record("tag:#ideia \"citação\" a\\b/c", {}, "prazo\tfinal\n", true);
    EXPECT_EQ(b.serialize(),
              "# Vellumark base\n"
              "filter: \"tag:#ideia \\\"citação\\\" a\\\\b/c\"\n"
              "columns: []\n"
              "sort: \"prazo\\tfinal\\n\"\n"
              "descending: true\n");
    EXPECT_EQ(record("\x01", {"é", "ü"}, "", false).serialize(),
              "# Vellumark base\n"
              "filter: \"\\u0001\"\n"
              "columns: [\"é\", \"ü\"]\n"
              "sort: \"\"\n"
              "descending: false\n");
}

TEST(BaseSerialize, InvalidUtf8IsWrittenAsReplacementCharacters) {
    // 0xff cannot occur in UTF-8 and 0xc3 opens a sequence that never continues; each becomes one
    // U+FFFD, the bytes ef bf bd.
    const Base b = record("a\xff", {"\xc3"}, "nome", false);
    const std::string text = b.serialize();
    EXPECT_NE(text.find("filter: \"a\xef\xbf\xbd\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("columns: [\"\xef\xbf\xbd\"]\n"), std::string::npos) << text;
    // The loss is final: reading back gives the replacement characters and not the first bytes.
    // The file stays readable, though, whereas a raw 0xff in it would make the parser refuse
    // everything.
    EXPECT_EQ(Base::parse(text), record("a\xef\xbf\xbd", {"\xef\xbf\xbd"}, "nome", false));
}

TEST(BaseSerialize, ReadingTheWrittenFormGivesTheSameRecord) {
    // The values imitate the format itself: a header or "descending: true" as a column name, ": "
    // inside a name, line breaks inside a filter. Repeated and empty columns must also survive in
    // their order.
    const Base records[] = {
        Base::defaults(),
        record("", {}, "nome", false),
        record("  ", {"tags", "tags", "pasta"}, "modificado", true),
        record("path:\"Projetos/Ano 2024\" -tag:#feito", {"prioridade", "status"}, "status", true),
        record("linha\num\r\ndois", {"a: b", "[x]", "\"", "\\", ""}, "a: b", false),
        record("\x1f\x7f ação 中文 😀", {"# Vellumark base", "descending: true"}, "\b\f", true),
    };
    for (const Base& b : records) {
        const std::string text = b.serialize();
        EXPECT_EQ(Base::parse(text), b) << text;
        // The same bytes again: saving a record that was only read does not alter the file.
        EXPECT_EQ(Base::parse(text)->serialize(), text);
    }
}

// ---- Reading

TEST(BaseParse, WhatReadsAndWhatItGives) {
    struct Case {
        std::string_view text;
        Base expected;
    };
    // Fields that are left out read as an empty filter, no columns, sort "nome" and ascending
    // order. White space is allowed around the header and the values, and lines may end in CR LF.
    const Case cases[] = {
        // The header alone: no columns besides "nome".
        {"# Vellumark base", record("", {}, "nome", false)},
        {"# Vellumark base\n", record("", {}, "nome", false)},
        {"# Inkmarrowvale base\nsort: \"pasta\"\n", record("", {}, "pasta", false)},
        {"  # Vellumark base \t\ncolumns: [\"tags\"]", record("", {"tags"}, "nome", false)},
        {"# Vellumark base\r\nfilter: \"a\"\r\ndescending: true\r\n",
         record("a", {}, "nome", true)},
        // Blank lines anywhere after the header are skipped.
        {"# Vellumark base\n\n  \n\t\nfilter: \"x\"\n\n\n", record("x", {}, "nome", false)},
        // White space around the JSON values.
        {"# Vellumark base\nsort:   \"tags\"  \ncolumns:  [ \"a\" ,\"b\" ]\t",
         record("", {"a", "b"}, "tags", false)},
        // The descending flag: only "true", trimmed, sets it, and anything else is no error.
        {"# Vellumark base\ndescending:  true \n", record("", {}, "nome", true)},
        {"# Vellumark base\ndescending: True\n", record("", {}, "nome", false)},
        {"# Vellumark base\ndescending: 1\n", record("", {}, "nome", false)},
        {"# Vellumark base\ndescending: \"true\"\n", record("", {}, "nome", false)},
        {"# Vellumark base\ndescending: \n", record("", {}, "nome", false)},
        // A key given again replaces its earlier value.
        {"# Vellumark base\nfilter: \"um\"\nfilter: \"dois\"\n", record("dois", {}, "nome", false)},
        {"# Vellumark base\ndescending: true\ndescending: false\ncolumns: [\"a\"]\ncolumns: []",
         record("", {}, "nome", false)},
        // Only the first ": " splits; escapes are undone.
        {"# Vellumark base\nfilter: \"a: b\"\nsort: \"\\u00e9\\\"\"\n",
         record("a: b", {}, "é\"", false)},
    };
    for (const Case& c : cases) EXPECT_EQ(Base::parse(c.text), c.expected) << c.text;
}

TEST(BaseParse, ReadingAnOldFileAndWritingItAgainGivesTheCurrentHeader) {
    const std::optional<Base> old = Base::parse("# Inkmarrowvale base\ncolumns: [\"tags\"]\n");
    ASSERT_TRUE(old);
    // The header is not kept with the record, so an old file moves to the current one at its next
    // write.
    EXPECT_TRUE(old->serialize().starts_with("# Vellumark base\n"));
}

TEST(BaseParse, TheSampleVaultsBaseIsInTheWrittenForm) {
    // Looks the sample up by its caminho through a projection. The end is taken from a second call
    // below, so arquivos() has to return the same range each time.
    const auto sample = std::ranges::find(demo::arquivos(), std::string_view("Anexos/Notas.base"),
                                          &demo::Arquivo::caminho);
    // Must stop the test here, since the next step reads through the iterator.
    ASSERT_NE(sample, demo::arquivos().end());
    const std::optional<Base> read = Base::parse(sample->conteudo);
    EXPECT_EQ(read, record("", {"tags", "prioridade"}, "nome", false));
    ASSERT_TRUE(read);
    // Equal byte for byte, so opening and saving the sample would leave it unchanged.
    EXPECT_EQ(read->serialize(), sample->conteudo);
}

TEST(BaseParse, AnyUnreadableLineMakesTheWholeFileNothing) {
    // Reading is all or nothing: the last text has four good lines before the "x" and still gives
    // no record, so a later save cannot drop what was not understood. The header must be the very
    // first line; a blank line before it is refused, although blank lines after it are skipped.
    const std::string_view texts[] = {
        "",
        "\n",
        "# vellumark base\n",
        "# Vellumark Base\n",
        "#Vellumark base\n",
        "# Vellumark base extra\n",
        "filter: \"\"\n# Vellumark base\n",
        "\n# Vellumark base\n",
        // A line without ": ", or with a key the format does not have.
        "# Vellumark base\nfilter:\"\"\n",
        "# Vellumark base\nfilter:\n",
        "# Vellumark base\nnota solta\n",
        "# Vellumark base\ntitle: \"x\"\n",
        "# Vellumark base\nFilter: \"x\"\n",
        "# Vellumark base\nSORT: \"x\"\n",
        "# Vellumark base\nColumns: []\n",
        "# Vellumark base\nDescending: true\n",
        "# Vellumark base\n sort: \"nome\"\n",
        "# Vellumark base\nsort : \"nome\"\n",
        // Values that are not a JSON string.
        "# Vellumark base\nsort: nome\n",
        "# Vellumark base\nsort: \"nome\n",
        "# Vellumark base\nsort: 'nome'\n",
        "# Vellumark base\nsort: null\n",
        "# Vellumark base\nsort: 3\n",
        "# Vellumark base\nsort: [\"nome\"]\n",
        "# Vellumark base\nsort: \"a\" \"b\"\n",
        "# Vellumark base\nsort: \"a\",\n",
        "# Vellumark base\nsort: \n",
        "# Vellumark base\nfilter: {\"a\": \"b\"}\n",
        "# Vellumark base\nfilter: \"\\x\"\n",
        "# Vellumark base\nfilter: \"a\tb\"\n",
        "# Vellumark base\nfilter: \"\xff\"\n",
        "# Vellumark base\nfilter: \"a\" // nota\n",
        // Values that are not a JSON array of strings.
        "# Vellumark base\ncolumns: \"pasta\"\n",
        "# Vellumark base\ncolumns: [\"pasta\", 1]\n",
        "# Vellumark base\ncolumns: [\"pasta\", null]\n",
        "# Vellumark base\ncolumns: [[\"pasta\"]]\n",
        "# Vellumark base\ncolumns: [\"pasta\",]\n",
        "# Vellumark base\ncolumns: [\"pasta\"\n",
        "# Vellumark base\ncolumns: [] []\n",
        "# Vellumark base\ncolumns: {}\n",
        "# Vellumark base\ncolumns: pasta, tags\n",
        // A good file with one bad line at the end.
        "# Vellumark base\nfilter: \"\"\ncolumns: []\nsort: \"nome\"\ndescending: false\nx\n",
    };
    for (std::string_view text : texts) EXPECT_EQ(Base::parse(text), std::nullopt) << text;
}

TEST(BaseParse, NothingAfterANulByteIsLeftUnread) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the length of the literal, so the NUL and what follows reach the parser;
    // a plain C string would end at the NUL. Cut there, this text and the next would read as good
    // files, so a refusal proves that the rest was looked at.
    EXPECT_EQ(Base::parse("# Vellumark base\nsort: \"nome\"\0 lixo\n"sv), std::nullopt);
    EXPECT_EQ(Base::parse("# Vellumark base\ncolumns: []\0]\n"sv), std::nullopt);
    // Inside a JSON string a raw NUL is a control character, which has to be escaped.
    EXPECT_EQ(Base::parse("# Vellumark base\nfilter: \"a\0b\"\n"sv), std::nullopt);
}

TEST(BaseParse, HostileValuesAreRefusedWithoutBuildingThem) {
    // A million open brackets would exhaust the stack of a parser that recurses once per level, so
    // the depth must be refused early.
    const std::string deep = "# Vellumark base\ncolumns: " + std::string(1'000'000, '[') + "\n";
    EXPECT_EQ(Base::parse(deep), std::nullopt);
    // However long, a number is not a string, which is what sort requires.
    const std::string long_number = "# Vellumark base\nsort: " + std::string(100'000, '9') + "\n";
    EXPECT_EQ(Base::parse(long_number), std::nullopt);
    // Size alone is no reason to refuse: a flat list of 10,000 strings is valid, and the equal
    // names are not merged.
    std::string many = "# Vellumark base\ncolumns: [";
    for (int i = 0; i < 10'000; ++i) many += i ? ", \"c\"" : "\"c\"";
    many += "]\n";
    const std::optional<Base> read = Base::parse(many);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->columns.size(), 10'000u);
}

// ---- Cells

class BaseCells : public VaultFixture {};

TEST_F(BaseCells, FolderNameAndModificationTime) {
    put("Raiz.md", "# R");
    put("Projetos/2024/Plano.final.md", "# P");
    vault::Vault vault = open();
    // 2021-03-04 05:06:59.9 in UTC, the zone of the fixture: minutes, never rounded up.
    ASSERT_TRUE(platform::set_modified(dir / "Raiz.md", 1'614'834'419'900'000'000));
    // One nanosecond before the epoch checks rounding down: a division that cuts towards zero
    // would give 1970-01-01 00:00.
    ASSERT_TRUE(platform::set_modified(dir / "Projetos/2024/Plano.final.md", -1));
    // The times were changed after the vault had been opened; the rescan lets it take them in.
    vault.rescan();
    struct Case {
        std::string_view path, column, expected;
    };
    // Only the last extension is cut, so "Plano.final.md" keeps "Plano.final". For a note that is
    // not in the vault, "nome" still comes from the path alone, while the folder and the time are
    // empty.
    const Case cases[] = {
        {"Raiz.md", "pasta", ""},
        {"Projetos/2024/Plano.final.md", "pasta", "Projetos/2024"},
        {"Raiz.md", "nome", "Raiz"},
        {"Projetos/2024/Plano.final.md", "nome", "Plano.final"},
        {"Raiz.md", "modificado", "2021-03-04 05:06"},
        // One nanosecond before 1970 is still in its last minute.
        {"Projetos/2024/Plano.final.md", "modificado", "1969-12-31 23:59"},
        {"Sumiu.md", "modificado", ""},
        {"Sumiu.md", "pasta", ""},
        {"Sumiu.md", "nome", "Sumiu"},
        // Column names are compared exactly.
        {"Raiz.md", "Nome", ""},
        {"Raiz.md", "Pasta", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::cell(vault, c.path, c.column), c.expected) << c.path << " " << c.column;
    }
}

TEST_F(BaseCells, PropertiesOfTheFrontMatter) {
    // "status" appears twice and "Status" once, to show that the first of equal keys wins and that
    // case tells keys apart. The line after the closing fence is body text and must not become a
    // property.
    put("n.md",
        "---\n"
        "status: em andamento\n"
        "tags: [ideia, projeto]\n"
        "vazia: []\n"
        "feito: false\n"
        "pronto: true\n"
        "resumo: >\n"
        "  texto dobrado\n"
        "citado: \"a, b\"\n"
        "Status: outro\n"
        "status: segundo\n"
        "sem valor:\n"
        "---\n"
        "#corpo não é propriedade\n");
    // Without the "---" fences this line is ordinary text, so "tags" stays empty.
    put("sem-frente.md", "tags: [x]\n");
    vault::Vault vault = open();
    struct Case {
        std::string_view path, column, expected;
    };
    // Lists are joined with ", ", booleans become "sim" or "não", and the folded text shows only
    // as "…". An empty list, a key without value, an absent key and an unknown note all give empty
    // text, so a caller cannot tell them apart from the cell.
    const Case cases[] = {
        {"n.md", "status", "em andamento"},  // the first of a key written twice
        {"n.md", "Status", "outro"},
        {"n.md", "tags", "ideia, projeto"},
        {"n.md", "vazia", ""},
        {"n.md", "feito", "não"},
        {"n.md", "pronto", "sim"},
        {"n.md", "resumo", "…"},
        {"n.md", "citado", "a, b"},
        {"n.md", "sem valor", ""},
        {"n.md", "corpo", ""},
        {"n.md", "ausente", ""},
        {"sem-frente.md", "tags", ""},
        {"nao-carregada.md", "tags", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::cell(vault, c.path, c.column), c.expected) << c.path << " " << c.column;
    }
}

}  // namespace
