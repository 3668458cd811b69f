// Dates, template placeholders, the templates folder and a template inserted into the open note,
// at one fixed local instant: Tuesday 5 March 2024, 09:07:03.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "app_dates.h"
#include "app_fixture.h"
#include "app_note_body.h"
#include "app_paths.h"
#include "app_template_fill.h"
#include "app_tree_panel.h"

namespace {

namespace fs = std::filesystem;

// The instant whose local time is the given one, whatever the system's time zone.
std::int64_t local_instant(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so 2024 and March go in as 124 and 2. The other
    // fields take the plain numbers.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 leaves it to mktime to find out whether summer time applies on that date. A fixed 0 would
    // move the instant by an hour in a zone that has summer time then.
    tm.tm_isdst = -1;
    // mktime reads the fields as local time, so formatting the instant in local time gives the
    // same fields back in each zone.
    return std::mktime(&tm);
}

// The closure holds its own copy of the instant, so the clock may outlive the argument and gives
// the same answer at each call.
platform::WallClock at(std::int64_t instant) {
    return [instant] { return instant; };
}

const platform::WallClock tuesday = at(local_instant(2024, 3, 5, 9, 7, 3));

TEST(FormatDate, EveryTokenLiteralsAndPlainText) {
    struct Case {
        std::string_view pattern, expected;
    };
    // Tokens are taken from left to right, the longest first: "YYYYY" uses four letters for 2024
    // and a lone "Y" is no token, so it stays. Brackets give their content literally and close at
    // the first "]", which is why "[a]b]" keeps its last one.
    const Case cases[] = {
        {"YYYY-MM-DD", "2024-03-05"},
        {"DD/MM/YY", "05/03/24"},
        {"D/M", "5/3"},
        {"HH:mm:ss", "09:07:03"},
        {"dddd, D [de] MMMM [de] YYYY", "terça-feira, 5 de março de 2024"},
        {"[YYYY]", "YYYY"},
        {"a[]b", "ab"},
        {"[YYYY", "[2024"},  // no "]" after it: an ordinary character
        {"a]b", "a]b"},
        {"[a]b]", "ab]"},
        {"MMM", "033"},  // "MM" then "M"
        {"YYYYY", "2024Y"},
        {"yyyy hh dd", "yyyy hh dd"},  // tokens are case-sensitive
        {"", ""},
        {"café às três ✓", "café às três ✓"},
        {"MMMM é D", "março é 5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::format_date(c.pattern, tuesday), c.expected) << c.pattern;
    }
}

// The days cover both ends of the name tables: Sunday and Saturday, January and December. Monday
// at midnight and the last second of a Saturday would show a slip into the neighbouring day.
TEST(FormatDate, NamesAndPaddingOnOtherDays) {
    EXPECT_EQ(app::format_date("dddd D MMMM", at(local_instant(2024, 3, 3, 12, 0, 0))),
              "domingo 3 março");
    EXPECT_EQ(app::format_date("dddd D MMMM", at(local_instant(2023, 12, 30, 23, 59, 59))),
              "sábado 30 dezembro");
    EXPECT_EQ(app::format_date("dddd MMMM", at(local_instant(2024, 1, 1, 0, 0, 0))),
              "segunda-feira janeiro");
    // A year below 1000 is padded to four digits, and YY is its remainder by 100: 987 gives "0987"
    // and "87".
    EXPECT_EQ(app::format_date("YYYY YY HH", at(local_instant(987, 6, 15, 0, 0, 0))), "0987 87 00");
    EXPECT_EQ(app::format_date("YY", at(local_instant(2005, 6, 15, 12, 0, 0))), "05");
}

TEST(ApplyTemplate, PlaceholdersFilledOthersKept) {
    struct Case {
        std::string_view text, expected;
    };
    // The name is trimmed and matched without regard to case, and the pattern is what follows the
    // first colon, so "HH:mm" style patterns may hold colons themselves. A placeholder ends at the
    // first "}}": "{{date:YYYY}}}" leaves one brace behind. Unknown or unclosed ones are copied
    // with their spaces.
    const Case cases[] = {
        {"{{ Date : DD/MM }}", "05/03"},
        {"{{date:}}", "2024-03-05"},  // an empty pattern counts as none
        {"{{date}} {{time}}", "2024-03-05 09:07"},
        {"{{TIME:HH[h]mm}}", "09h07"},
        {"{{title:x}}", "Reunião"},  // the title takes no pattern
        {"# {{Title}}\n", "# Reunião\n"},
        {"{{ titulo }} {date} {{date", "{{ titulo }} {date} {{date"},
        {"{{\u00a0date\u2003}}", "2024-03-05"},  // Unicode white space inside the braces
        {"{{date:YYYY}}}", "2024}"},
        {"{{title}}{{title}}", "ReuniãoReunião"},
        {"sem marcadores: ç", "sem marcadores: ç"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // "YYYY-MM-DD" and "HH:mm" are the formats for a date and a time without a pattern of
        // their own.
        EXPECT_EQ(app::apply_template(c.text, "Reunião", "YYYY-MM-DD", "HH:mm", tuesday),
                  c.expected)
            << c.text;
    }
}

TEST(CleanFolder, SlashesPiecesAndDots) {
    struct Case {
        std::string_view folder, expected;
    };
    const Case cases[] = {
        {"Modelos", "Modelos"},
        {" Inbox/ ", "Inbox"},
        {"\\Diário\\", "Diário"},
        {"a\\ b /./../c", "a/b/c"},
        {"", ""},
        {" / ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(app::clean_folder(c.folder), c.expected) << c.folder;
}

// A test first writes its files, then calls open_vault() to load them, then show() to put a note
// in the tab and, where a caret matters, edit(). The helpers after open_vault() reach into the
// session and the vault, so that order has to be kept.
class Templates : public AppTest {
protected:
    void SetUp() override {
        // This mode ignores the saved preferences and has no splash, so the tests start from the
        // default settings.
        start({.screenshot = dir / "shot.png"});
        // Replaced once the application is built; the titles, dates and times made from here on
        // come from the fixed instant.
        app->relogio = tuesday;
        // The screenshot mode opens its sample vault on a note: start from none.
        app->vault.reset();
        app->tabs.edit(app->active).view = app::NewTabPage{};
    }
    // Replaces the vault already open, so a second call drops its unsaved changes and reads the
    // files again.
    void open_vault() { app->vault = vault::Vault::open(dir / "cofre").value(); }
    // Writes to the disk. An open vault is not told, so tests reopen it afterwards.
    void write(const std::string& path, const std::string& text) {
        fs::create_directories((dir / "cofre" / path).parent_path());
        dir.write("cofre/" + path, text);
    }
    void show(const std::string& path, bool source = false) {
        app->tabs.edit(app->active).view = app::FileView{path};
        app->tabs.edit(app->active).source = source;
    }
    // The editor holding the note with its caret at `caret` characters of its buffer.
    void edit(const std::string& path, std::string buffer, std::size_t caret, bool whole) {
        app->session->note->editor.set_buffer(std::move(buffer));
        // `whole` says that the buffer holds the front matter too, as in source mode. Without it
        // the buffer is the body alone and the caret counts from there.
        app->session->note->editor.note = editor::NoteRef{path, whole};
        app->session->note->editor.last_caret = editor::LastCaret{path, caret, caret};
    }
    std::string text(const std::string& path) const {
        return std::string(app->vault->text(path).value_or("<none>"));
    }
    std::vector<std::string> toast_texts() const {
        std::vector<std::string> texts;
        for (const app::Toast& t : app->toasts) texts.push_back(t.texto);
        return texts;
    }
};

TEST_F(Templates, TheFolderLikeAFolderNotLikeAPrefix) {
    EXPECT_TRUE(app->templates().empty()) << "no vault";
    write("Modelos/Reunião.md", "");
    write("Modelos/sub/Dia.md", "");
    write("Modelos/imagem.png", "");
    write("Modelos.md", "");
    write("Modelos2/Outro.md", "");
    write("Nota.MD", "");
    open_vault();
    EXPECT_EQ(app->templates(),
              (std::vector<std::string>{"Modelos/Reunião.md", "Modelos/sub/Dia.md"}));
    app->config.settings.templates_folder = " \\Modelos\\sub ";
    EXPECT_EQ(app->templates(), (std::vector<std::string>{"Modelos/sub/Dia.md"}));
    // An empty folder means the whole vault. "Modelos.md" comes before "Modelos/..." since "."
    // sorts before "/", and the image stays out.
    app->config.settings.templates_folder = "";
    EXPECT_EQ(app->templates(),
              (std::vector<std::string>{"Modelos.md", "Modelos/Reunião.md", "Modelos/sub/Dia.md",
                                        "Modelos2/Outro.md", "Nota.MD"}));
    app->config.settings.templates_folder = "Vazia";
    EXPECT_TRUE(app->templates().empty());
}

TEST_F(Templates, InsertedWithItsPropertiesMergedNoteValuesFirst) {
    write("Modelos/Ficha.md", "---\ntags: [modelo]\nautor: Ana\n---\nPor {{title}} em {{date}}\n");
    write("Nota.md", "---\ntags: [nota]\n---\nCorpo\n");
    open_vault();
    show("Nota.md");
    // No caret was set, so the template's body goes to the end of the note's. `tags` is in both
    // and keeps the note's value; `autor` is new and is added. {{title}} is the name of the
    // receiving note.
    app->insert_template("Modelos/Ficha.md");
    EXPECT_EQ(text("Nota.md"),
              "---\ntags: [nota]\nautor: Ana\n---\nCorpo\nPor Nota em 2024-03-05\n");
    EXPECT_TRUE(app->vault->doc("Nota.md")->dirty) << "the autosave writes it";
    EXPECT_TRUE(toast_texts().empty());
}

TEST_F(Templates, AtTheCaretOfTheEditorInEitherMode) {
    write("Modelos/M.md", "[X]");
    const std::string nota = "---\na: 1\n---\nlinha um\nlinha dois\n";
    struct Case {
        std::string_view why;
        bool whole;
        std::size_t caret;  // characters of the editor's buffer
        std::string_view expected;
    };
    // The front matter takes 4 + 5 + 4 = 13 characters, so a source caret of 18 is the same place
    // as 5 in the body. Offsets below 13 or beyond the text fall back to the body's end.
    const Case cases[] = {
        {"editing: the caret counts in the body", false, 5,
         "---\na: 1\n---\nlinha[X] um\nlinha dois\n"},
        {"source: the front matter's length taken off", true, 13 + 5,
         "---\na: 1\n---\nlinha[X] um\nlinha dois\n"},
        {"source: a caret in the front matter goes to the body's end", true, 6,
         "---\na: 1\n---\nlinha um\nlinha dois\n[X]"},
        {"source: at the body's start", true, 13, "---\na: 1\n---\n[X]linha um\nlinha dois\n"},
        {"editing: past the body", false, 200, "---\na: 1\n---\nlinha um\nlinha dois\n[X]"},
    };
    // The last insertion changed the note in memory, so each case writes it again and reopens the
    // vault.
    for (const Case& c : cases) {
        write("Nota.md", nota);
        open_vault();
        show("Nota.md", c.whole);
        const std::string buffer = c.whole ? nota : "linha um\nlinha dois\n";
        edit("Nota.md", buffer, c.caret, c.whole);
        app->insert_template("Modelos/M.md");
        EXPECT_EQ(text("Nota.md"), c.expected) << c.why;
    }
}

TEST_F(Templates, TheCaretOfAnotherNoteOrOffACharacterIsNotUsed) {
    write("Modelos/M.md", "[X]");
    write("Nota.md", "ção\n");
    write("Outra.md", "");
    open_vault();
    show("Nota.md");
    // Offset 1 would be a valid place in Nota.md too and give "ç[X]ão"; the path alone tells that
    // the caret belongs elsewhere.
    edit("Outra.md", "ção\n", 1, false);
    app->insert_template("Modelos/M.md");
    EXPECT_EQ(text("Nota.md"), "ção\n[X]");
    // The editor's buffer holds more than the vault's text: its caret byte falls inside "ç".
    write("Nota.md", "ção\n");
    open_vault();
    // After "x" the caret is at byte 1, but in the vault's text "ç" takes bytes 0 and 1. Inserting
    // there would split the character, so the end is used.
    edit("Nota.md", "xção\n", 1, false);
    app->insert_template("Modelos/M.md");
    EXPECT_EQ(text("Nota.md"), "ção\n[X]");
}

TEST_F(Templates, RefusalsLeaveTheNoteAsItWas) {
    write("Modelos/M.md", "---\nnova: \"x\"\n---\nz");
    write("Nota.md", "corpo");
    open_vault();
    // No note is in view yet, so there is nowhere to insert and the user is told.
    app->insert_template("Modelos/M.md");
    EXPECT_EQ(toast_texts(), std::vector<std::string>{"Abra uma nota para inserir o modelo."});
    show("Nota.md");
    app->insert_template("Modelos/Ausente.md");  // not loaded: an empty template
    EXPECT_EQ(text("Nota.md"), "corpo");
}

TEST_F(Templates, TodaysNoteWhereItsPreferencesPutIt) {
    struct Case {
        std::string_view folder, format, path;
    };
    const Case cases[] = {
        {"", "YYYY-MM-DD", "2024-03-05.md"},
        {"\\Diário\\", "YYYY-MM-DD", "Diário/2024-03-05.md"},
        {" Diário / ../ ", "YYYY/MM/DD", "Diário/2024/03/05.md"},
    };
    for (const Case& c : cases) {
        // The file makes sure that the vault's folder exists before it is opened.
        write("Outra.md", "");
        open_vault();
        app->config.settings.daily_folder = std::string(c.folder);
        app->config.settings.daily_format = std::string(c.format);
        app->run_cmd(context, app::Cmd::DailyNote);
        EXPECT_EQ(app->current_file(), std::string(c.path)) << c.format;
        EXPECT_EQ(text(std::string(c.path)), "") << c.format;
        EXPECT_EQ(app->session->tree->tree_selection, std::string(c.path));
    }
    EXPECT_TRUE(toast_texts().empty());
}

TEST_F(Templates, ADateFormatThatLeavesTheFolderIsRefused) {
    write("Outra.md", "");
    open_vault();
    // The brackets make ".." literal, so the name becomes "../05.md", next to the vault's folder.
    // The check on dir / "05.md" looks in that very place.
    app->config.settings.daily_format = "[..]/DD";
    app->daily_note();
    EXPECT_EQ(toast_texts(), std::vector<std::string>{"Formato de data inválido."});
    EXPECT_FALSE(fs::exists(dir / "05.md"));
    EXPECT_EQ(app->current_file(), std::nullopt);
}

TEST_F(Templates, TheSecondRunOpensTheNoteAsItIs) {
    write("2024-03-05.md", "escrito hoje");
    write("Modelos/Dia.md", "modelo");
    open_vault();
    app->config.settings.daily_template = "Dia";
    app->daily_note();
    EXPECT_EQ(app->current_file(), "2024-03-05.md");
    EXPECT_EQ(text("2024-03-05.md"), "escrito hoje");
    // Still clean: opening an existing note neither applies the template nor marks it for saving.
    EXPECT_FALSE(app->vault->doc("2024-03-05.md")->dirty);
    EXPECT_TRUE(toast_texts().empty());
}

TEST_F(Templates, ANewDailyNoteFromItsTemplate) {
    write("Modelos/Dia.md", "# {{title}}\nÀs {{time}} de {{date:dddd}}\n");
    open_vault();
    // The template's name is trimmed and looked up in the templates folder without its extension.
    app->config.settings.daily_template = " Dia ";
    app->daily_note();
    EXPECT_EQ(text("2024-03-05.md"), "# 2024-03-05\nÀs 09:07 de terça-feira\n");
    // Another format gives another name, 05.md, so the note is created anew instead of being
    // opened as it is.
    app->config.settings.daily_format = "DD";
    app->config.settings.daily_template = "Ausente";
    app->daily_note();
    EXPECT_EQ(toast_texts(), std::vector<std::string>{"Modelo da nota diária não encontrado."});
    EXPECT_EQ(text("05.md"), "") << "created all the same";
    EXPECT_EQ(app->current_file(), "05.md");
}

TEST_F(Templates, ADailyNoteTheVaultCannotCreate) {
    write("Outra.md", "");
    open_vault();
    // Gives the name "2024:03", which the vault refuses. One toast reports it and no note is
    // opened.
    app->config.settings.daily_format = "YYYY:MM";
    app->daily_note();
    ASSERT_EQ(app->toasts.size(), 1u);
    EXPECT_EQ(app->current_file(), std::nullopt);
}

}  // namespace
