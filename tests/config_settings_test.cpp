/*
 * Pins how the Settings record is read from and written to JSON. Strict keys make the whole record
 * unusable on a wrong kind, forgiving ones quietly take a fallback, and unknown ones are passed
 * over. ler expects a text to be accepted and hands back the record; recusa expects a refusal and
 * hands back the message. Round trips through serialize and deserialize, from text and from parsed
 * values, check that both directions agree.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "config.h"

namespace {

using config::Json;
using config::Settings;
using testing::HasSubstr;

Settings ler(std::string_view texto) {
    auto lido = Settings::deserialize(texto);
    // lido.error() is evaluated only when the check fails; on a successful read there is no error
    // to ask for. After a failure the test goes on with the defaults.
    EXPECT_TRUE(lido.has_value()) << texto << ": " << lido.error();
    return lido.value_or(Settings{});
}

std::string recusa(std::string_view texto) {
    auto lido = Settings::deserialize(texto);
    EXPECT_FALSE(lido.has_value()) << texto;
    // If the text was accepted after all, the caller gets no message, so its own check on the
    // wording fails as well.
    return lido ? std::string() : lido.error();
}

TEST(ConfigSettings, DefaultsWriteAllKeysSorted) {
    const Json escrito = Settings::defaults().serialize();
    // A new setting changes this count, the text below and the array lengths 33 and 34 used
    // further down.
    ASSERT_EQ(escrito.size(), 33u);
    EXPECT_EQ(
        escrito.dump(),
        R"({"accent_hue":258.0,"attachments_folder":"","auto_pair":true,"confirm_delete":true,)"
        R"("cores_titulos":{},"daily_folder":"","daily_format":"YYYY-MM-DD","daily_template":"",)"
        R"("dark":true,"date_format":"YYYY-MM-DD","default_reading":false,"delete_mode":"system",)"
        R"("font_size":16.0,"inline_title":true,"new_note_folder":"","new_note_location":"root",)"
        R"("plugins_off":[],"readable_width":true,"realce_ajustes":{},"realce_modelo":"padrao",)"
        R"("show_ribbon":true,"show_status_bar":true,"show_toolbar":true,"smart_lists":true,)"
        R"("source_mode":false,"spellcheck_note":false,"templates_folder":"Modelos",)"
        R"("terminal_fonte":13.0,"terminal_posicao":"direita","terminal_shell":"automatico",)"
        R"("time_format":"HH:mm","update_links":true,"zoom":1.0})");
    // An empty object is a valid record in which each key takes its default.
    EXPECT_EQ(ler("{}"), Settings::defaults());
}

TEST(ConfigSettings, WrittenRecordReadsBackEqual) {
    Settings s;
    s.dark = false;
    s.zoom = 1.1f;
    // A list, not a set: order and the repeated name must both survive.
    s.plugins_off = {"graph", "canvas", "graph"};
    s.realce_ajustes["padrao.escuro"]["link"] = "#aabbcc";
    // A preset without entries is kept on a plain round trip, whereas the merge on saving removes
    // one it has emptied.
    s.realce_ajustes["suave.claro"] = {};
    s.cores_titulos["escuro.h2"] = "#112233";
    // The default "padrao" is for a missing key only; a key that is present keeps its text.
    s.realce_modelo = "";
    s.new_note_folder = "Notas/\"citadas\"\n";
    const Json escrito = s.serialize();
    // The float is widened to double before writing, so the digits show the exact single-precision
    // value and not 1.1.
    EXPECT_EQ(escrito["zoom"].dump(), "1.100000023841858");
    EXPECT_EQ(escrito["realce_modelo"], "");
    EXPECT_EQ(Settings::deserialize(escrito), s);
    // The string_view selects the text overload; a std::string could also turn into a JSON string
    // value.
    EXPECT_EQ(Settings::deserialize(std::string_view(escrito.dump(2))), s);
}

TEST(ConfigSettings, MissingKeysTakeDefaultsAndUnknownKeysArePassedOver) {
    Settings esperado;
    esperado.dark = false;
    EXPECT_EQ(ler(R"({"dark": false})"), esperado);
    // Names are case-sensitive, so "Dark" is just an unknown key and its text value does no harm.
    // An unknown key may also repeat, which is refused for a known one.
    EXPECT_EQ(ler(R"({"Dark": "x", "novo": {"a": [1, {"b": null}]}, "novo": 3, "dark": false})"),
              esperado);
}

TEST(ConfigSettings, ForgivingReadersTakeTheirFallbackSilently) {
    struct Case {
        const char* texto;
        // A plain function pointer, so the lambdas below must not capture anything.
        bool (*confere)(const Settings&);
    };
    // A fallback need not be the default: realce_modelo gives an empty text for null but "padrao"
    // when the key is absent. Readers check the kind and not the range, so a terminal_fonte of
    // -4.5 is kept.
    const Case cases[] = {
        {R"({"show_toolbar": "nao"})", [](const Settings& s) { return s.show_toolbar; }},
        {R"({"show_toolbar": null})", [](const Settings& s) { return s.show_toolbar; }},
        {R"({"show_toolbar": 0})", [](const Settings& s) { return s.show_toolbar; }},
        {R"({"show_toolbar": false})", [](const Settings& s) { return !s.show_toolbar; }},
        {R"({"realce_modelo": null})", [](const Settings& s) { return s.realce_modelo.empty(); }},
        {R"({})", [](const Settings& s) { return s.realce_modelo == "padrao"; }},
        {R"({"terminal_shell": ""})",
         [](const Settings& s) { return s.terminal_shell == "automatico"; }},
        {R"({"terminal_shell": "cmd"})",
         [](const Settings& s) { return s.terminal_shell == "cmd"; }},
        {R"({"terminal_posicao": 4})",
         [](const Settings& s) { return s.terminal_posicao == "direita"; }},
        {R"({"terminal_posicao": "embaixo"})",
         [](const Settings& s) { return s.terminal_posicao == "embaixo"; }},
        {R"({"terminal_fonte": "12"})",
         [](const Settings& s) { return s.terminal_fonte == 13.0f; }},
        {R"({"terminal_fonte": 12})", [](const Settings& s) { return s.terminal_fonte == 12.0f; }},
        {R"({"terminal_fonte": -4.5})",
         [](const Settings& s) { return s.terminal_fonte == -4.5f; }},
        {R"({"cores_titulos": {"claro.h1": "#ff0000", "claro.h2": null, "claro.h3": "azul"}})",
         [](const Settings& s) {
             // The null entry is dropped alone. "azul" stays, since any text is accepted and the
             // colour form is not checked.
             return s.cores_titulos == std::map<std::string, std::string>{{"claro.h1", "#ff0000"},
                                                                          {"claro.h3", "azul"}};
         }},
        {R"({"cores_titulos": {"claro.h1": "#000000", "claro.h1": "#111111"}})",
         [](const Settings& s) { return s.cores_titulos.at("claro.h1") == "#111111"; }},
        {R"({"realce_ajustes": {"padrao.claro": {"titulo": "#123456", "texto": 5}, "suave.escuro": "x",
             "alto_contraste.claro": {"link": 1}}})",
         [](const Settings& s) {
             // suave.escuro is not an object and disappears, while alto_contraste.claro is one
             // whose only entry is unusable, so it stays as an empty map. That makes two presets
             // out of three.
             return s.realce_ajustes.size() == 2 &&
                    s.realce_ajustes.at("padrao.claro") ==
                        std::map<std::string, std::string>{{"titulo", "#123456"}} &&
                    s.realce_ajustes.at("alto_contraste.claro").empty();
         }},
        {R"({"realce_ajustes": []})", [](const Settings& s) { return s.realce_ajustes.empty(); }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.confere(ler(c.texto))) << c.texto;
}

TEST(ConfigSettings, WrongKindInStrictKeyMakesTheRecordUnusable) {
    // The last four are about the document itself: it must be an object or an array, and in the
    // array form the first element is dark, which refuses the text "false".
    const char* textos[] = {
        R"({"font_size": "16"})",
        R"({"delete_mode": null})",
        R"({"plugins_off": null})",
        R"({"plugins_off": ["a", 1]})",
        R"({"dark": 1})",
        R"({"zoom": true})",
        R"("texto")",
        R"(12)",
        R"(null)",
        R"([ "false" ])",
    };
    for (const char* texto : textos) recusa(texto);
    EXPECT_THAT(recusa(R"({"font_size": "16"})"), HasSubstr("font_size"));
    EXPECT_THAT(recusa("null"), HasSubstr("struct Settings"));
    // A whole number is not a wrong kind for a float key.
    EXPECT_EQ(ler(R"({"font_size": 16})").font_size, 16.0f);
}

TEST(ConfigSettings, RepeatedRecordKeyIsRefusedWithItsPosition) {
    // The position is the end of the second key: two spaces fill columns 1 and 2, and "dark" with
    // its quotes fills 3 to 8.
    EXPECT_EQ(recusa("{\"dark\": true,\n  \"dark\": false}"),
              "a chave \"dark\" aparece duas vezes (linha 2, coluna 8)");
}

TEST(ConfigSettings, MalformedJsonAnywhereFailsWithItsPosition) {
    // The error sits in the value of an unknown key: passing a key over still requires valid
    // syntax. The next case shows the same for a forgiving key.
    EXPECT_THAT(recusa(R"({"novo": [1, 2,], "dark": true})"), HasSubstr("linha 1"));
    EXPECT_THAT(recusa(R"({"realce_ajustes": {"a": tru}})"), HasSubstr("JSON malformado"));
    // Nothing but blanks may follow the record, neither a second value nor a comment.
    recusa(R"({} {})");
    recusa(R"({"dark": true} // comentário)");
}

TEST(ConfigSettings, ArrayFormHoldsFieldsInDeclaredOrder) {
    Settings esperado;
    esperado.dark = false;
    esperado.accent_hue = 120.0f;
    // Elements follow the order in which the fields are declared, not the sorted order of the
    // written keys. A short array leaves the remaining fields at their defaults.
    EXPECT_EQ(ler("[false, 120]"), esperado);
    EXPECT_EQ(ler("[]"), Settings::defaults());

    std::string trinta_e_tres = "[true";
    // Adds 32 nulls to the first element, so the length is right and the refusal comes from a null
    // in a strict field.
    for (int i = 1; i < 33; ++i) trinta_e_tres += ", null";
    trinta_e_tres += "]";
    recusa(trinta_e_tres);  // the second element, accent_hue, is strict
    // Also 33 elements, with strict fields of the right kind. The trailing nulls and "x" are wrong
    // kinds for forgiving fields, which take their fallbacks as in the object form.
    EXPECT_EQ(ler(R"([true,1,2,3,true,true,false,false,true,true,false,true,true,"s","r","","","",
                      "f","","m","d","t",true,true,[],null,null,null,null,null,null,"x"])")
                  .terminal_fonte,
              13.0f);
    std::string trinta_e_quatro = "[";
    // One element more than there are fields; the message has to state the length found.
    for (int i = 0; i < 34; ++i) trinta_e_quatro += i ? ", true" : "true";
    trinta_e_quatro += "]";
    EXPECT_THAT(recusa(trinta_e_quatro), HasSubstr("34"));
}

TEST(ConfigSettings, StrictNumberBeyondSinglePrecisionTakesItsDefault) {
    // Kept as an infinity, the value would be written as null, which this reader refuses.
    EXPECT_EQ(ler(R"({"accent_hue": 1e39, "font_size": -1e39})"), Settings::defaults());
    Settings s;
    // Non-finite values can also arise in memory. What serialize gives for them must read back as
    // defaults and not cost the user the whole record.
    s.accent_hue = INFINITY;
    s.zoom = NAN;
    EXPECT_EQ(Settings::deserialize(s.serialize()), Settings::defaults());

    // The terminal's font size is read by a forgiving reader: an infinity written as null
    // reads back as its fallback.
    const Settings grande = ler(R"({"terminal_fonte": 1e39})");
    // This key is narrowed without a range check, so the infinity lasts in memory until the record
    // is written and read again.
    EXPECT_TRUE(std::isinf(grande.terminal_fonte));
    EXPECT_TRUE(grande.serialize()["terminal_fonte"].is_null());
    EXPECT_EQ(Settings::deserialize(grande.serialize())->terminal_fonte, 13.0f);
}

TEST(ConfigSettings, NumbersReadAtDoublePrecisionAndNarrowed) {
    // Two different doubles that round to the same float, so a hand-written 1.1 equals what the
    // program writes.
    EXPECT_EQ(ler(R"({"zoom": 1.100000023841858})").zoom, 1.1f);
    EXPECT_EQ(ler(R"({"zoom": 1.1})").zoom, 1.1f);
    EXPECT_EQ(ler(R"({"accent_hue": 3e2})").accent_hue, 300.0f);
    EXPECT_EQ(ler(R"({"accent_hue": -0.5})").accent_hue, -0.5f);
    // As a double this lies slightly above the largest float but rounds down to it. A range check
    // made before narrowing would wrongly give the default.
    EXPECT_EQ(ler(R"({"font_size": 3.4028235e38})").font_size, 3.4028235e38f);
}

TEST(ConfigSettings, ParsedValueAndTextGiveTheSameRecord) {
    const char* texto =
        R"({"dark": false, "plugins_off": ["graph"], "realce_modelo": 3, "extra": {"x": 1}})";
    // Both overloads must treat a wrong kind in a forgiving key and an unknown key alike.
    EXPECT_EQ(Settings::deserialize(Json::parse(texto)),
              Settings::deserialize(std::string_view(texto)));
}

}  // namespace
