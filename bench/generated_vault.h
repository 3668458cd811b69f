// A large vault written to a fresh temporary folder for benchmarks: 10,000 notes of about 2 KB
// in 50 folders, each with front matter, wikilinks and Markdown links, tags, headings, tasks, a
// fenced code block and a pipe table, in Portuguese with its accents. The same seed always
// writes the same vault. Two notes are linked from many others: "Índice.md" from every tenth
// note, and "Mapa.md" from another 1,000 notes (a wikilink and a Markdown link in each).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "temp_folder.h"

// Writes everything in its constructor, then only answers questions about what it wrote. Names and
// paths are pure functions of a note's index, so a benchmark can name a note without holding a
// vault. Only the contents draw on the random generator.
class GeneratedVault {
public:
    static constexpr std::size_t folder_count = 50;
    static constexpr std::size_t notes_per_folder = 200;
    static constexpr std::size_t note_count = folder_count * notes_per_folder;

    // The whole vault, or its first `folders` folders (of `notes_per_folder` notes each).
    explicit GeneratedVault(std::string_view label, std::size_t folders = folder_count)
        : folder_(label), notes_(folders * notes_per_folder) {
        // With zero folders the note loop does not run, and just the two notes at the root are
        // written.
        write_all();
    }

    const std::filesystem::path& root() const { return folder_.root(); }
    // Every file written, as absolute paths.
    const std::vector<std::filesystem::path>& files() const { return files_; }
    // The vault path of every note.
    const std::vector<std::string>& note_paths() const { return note_paths_; }
    std::size_t bytes() const { return bytes_; }

    static std::string folder_name(std::size_t folder) {
        static const std::vector<std::string_view> kinds = {
            "Projetos", "Reuniões", "Leituras", "Diário", "Ideias",
            "Pesquisa", "Viagens",  "Finanças", "Saúde",  "Cursos"};
        // The ten kinds repeat, so the number is what keeps folders apart: folder 21 is "Reuniões
        // 21" and folder 31 "Reuniões 31".
        return fmt::format("{} {:02}", kinds[folder % kinds.size()], folder);
    }
    static std::string note_name(std::size_t index) {
        static const std::vector<std::string_view> kinds = {"Reunião de equipe",
                                                            "Plano do projeto",
                                                            "Notas de leitura",
                                                            "Ideia solta",
                                                            "Orçamento anual",
                                                            "Revisão semanal",
                                                            "Aula",
                                                            "Viagem a Lisboa",
                                                            "Receita de pão",
                                                            "Relatório"};
        // The index makes each name unique in the whole vault, not just in its folder, so a
        // wikilink holding only the name points to one note.
        return fmt::format("{} {:05}", kinds[index % kinds.size()], index);
    }
    // Notes fill one folder before the next begins. Index 4321 gives folder 4321 / 200 = 21 and
    // kind 1, so "Reuniões 21/Plano do projeto 04321.md".
    static std::string note_path(std::size_t index) {
        return folder_name(index / notes_per_folder) + "/" + note_name(index) + ".md";
    }

private:
    void write_file(std::string_view path, std::string_view text) {
        const std::filesystem::path file = folder_ / std::filesystem::path(std::string(path));
        std::filesystem::create_directories(file.parent_path());
        // Binary mode writes the bytes as they are, which keeps `bytes_` equal to the sizes on
        // disk. The stream is a temporary, so the file is closed by the end of this statement.
        std::ofstream(file, std::ios::binary) << text;
        files_.push_back(file);
        bytes_ += text.size();
    }

    void write_all() {
        // One generator runs through all the notes, so each note depends on the draws of those
        // before it. Adding or removing a draw in `note` or `paragraph` changes every later note
        // as well.
        std::mt19937 random(20250307);
        for (std::size_t index = 0; index < notes_; ++index) {
            const std::string path = note_path(index);
            write_file(path, note(index, random));
            note_paths_.push_back(path);
        }
        write_file("Índice.md", "# Índice\n\nA porta de entrada do cofre.\n");
        write_file("Mapa.md", "# Mapa\n\nO mapa das áreas.\n");
    }

    // Joins `words` random words with single spaces and ends with a full stop. Zero words give
    // just ".".
    std::string paragraph(std::mt19937& random, std::size_t words) {
        static const std::vector<std::string_view> vocabulary = {
            "a",         "equipe",   "discutiu",   "o",          "orçamento", "do",      "próximo",
            "trimestre", "com",      "atenção",    "às",         "metas",     "de",      "produção",
            "e",         "ao",       "cronograma", "informação", "ação",      "revisão", "café",
            "documento", "proposta", "cliente",    "reunião",    "prazo",     "entrega", "risco",
            "qualidade", "decisão",  "para",       "que",        "não",       "mais",    "leitura"};
        // Both bounds are inclusive, hence the -1.
        std::uniform_int_distribution<std::size_t> pick(0, vocabulary.size() - 1);
        std::string text;
        for (std::size_t i = 0; i < words; ++i) {
            if (i > 0) text += ' ';
            text += vocabulary[pick(random)];
        }
        return text + '.';
    }

    std::string note(std::size_t index, std::mt19937& random) {
        // Link targets are drawn from the notes this vault really writes, so these links resolve
        // in a smaller vault too. That also means a smaller vault's notes share names with the
        // full one but not their link targets. A note may draw itself or the same target twice.
        std::uniform_int_distribution<std::size_t> other(0, notes_ - 1);
        const std::string title = note_name(index);
        // The day runs from 1 to 28, valid in any month: index 27 gives 28 and index 28 starts
        // again at 01. The wikilink is quoted because bare double brackets would be a nested list
        // in YAML.
        std::string text = fmt::format(
            "---\n"
            "title: {}\n"
            "tags: [projeto, area/{:02}]\n"
            "data: 2025-03-{:02}\n"
            "relacionada: \"[[{}]]\"\n"
            "---\n"
            "# {}\n\n",
            title, index / notes_per_folder, 1 + index % 28, note_name(other(random)), title);
        text +=
            paragraph(random, 40) + fmt::format(" Ver [[{}]] e [[{}#Tarefas|as tarefas]].\n\n",
                                                note_name(other(random)), note_name(other(random)));
        // The last digit of the index decides, so the notes linking to "Índice" and those linking
        // to "Mapa" never overlap.
        if (index % 10 == 0) text += "Volte ao [[Índice]].\n\n";
        if (index % 10 == 5) text += "Consulte o [[Mapa]] e o [mapa](Mapa.md#areas).\n\n";
        text += fmt::format("## Tarefas #pendente\n- [ ] revisar [[{}]] #revisao/semana\n",
                            note_name(other(random)));
        text += "- [x] enviar o resumo da reunião\n- [ ] confirmar o prazo com o cliente\n\n";
        // The comment inside the fence looks like a heading and a tag but is code, so a reader of
        // the note has to recognise the fence to skip it.
        text +=
            "```python\ndef total(itens):\n    # não é título nem #tag\n"
            "    return sum(i.valor for i in itens)\n```\n\n";
        text += "| Item | Valor | Situação |\n|---|---:|---|\n";
        for (int row = 0; row < 4; ++row) {
            text += fmt::format("| item {} | {} | em andamento |\n", row, 100 * (row + 1));
        }
        text += "\n## Notas\n\n" + paragraph(random, 60) + "\n\n";
        // The first link sits in inline code and does not count as one. The image here and the PDF
        // below are never written, so each note adds two targets that do not exist, 20,000 in a
        // full vault.
        text += fmt::format("Texto com `[[não é link]]` e a imagem ![[figura {}.png]].\n\n", index);
        text += paragraph(random, 50) + fmt::format(" Documento [anexo](Anexos/{}.pdf).\n", index);
        return text;
    }

    bench_vault::TempFolder folder_;
    // Set from the constructor's `folders`. `write_all` and the link range in `note` both use it,
    // so it must be set before writing starts.
    std::size_t notes_ = note_count;
    std::vector<std::filesystem::path> files_;
    std::vector<std::string> note_paths_;
    std::size_t bytes_ = 0;
};

// The preferences of a benchmark go to a folder of its own, never the user's.
class BenchPreferences {
public:
    // The variable is changed for the whole process and stays set after this object is gone, so
    // make it before anything looks up the preferences folder. `setenv` copies the path, and the 1
    // replaces a value already there.
    explicit BenchPreferences(std::string_view label) : folder_(fmt::format("{}-prefs", label)) {
        setenv("APPDATA", folder_.root().c_str(), 1);
    }

    const std::filesystem::path& dir() const { return folder_.root(); }

private:
    bench_vault::TempFolder folder_;
};
