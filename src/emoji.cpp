/*
 * Holds a fixed table of emoji with Portuguese names and keywords, and searches it by text. A
 * query is folded to lower-case unaccented letters and cut into words; each entry's own text goes
 * through the same fold, and an entry is kept when it holds all the words. Because both sides are
 * folded alike, "CORAÇÃO" and "coracao" give the same results. Nothing is cached: each search
 * folds the whole table again, and the results are pointers into it.
 */
#include "emoji.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/unicode.h"

namespace emoji {

// The order here is the order of the search results. The size is part of the type and is repeated
// in the header, so adding an entry means changing both: one entry too many does not compile,
// while one too few leaves an empty entry at the end, which a query without words would return.
// The fields are views of string literals, so they last as long as the program.
const std::array<Emoji, 208> EMOJIS = {{
    {"😀", "rosto sorridente", "feliz sorriso alegria"},
    {"😃", "sorriso de olhos abertos", "feliz contente animado"},
    {"😄", "sorriso de olhos sorrindo", "feliz risada alegre"},
    {"😁", "sorriso radiante", "dentes feliz empolgado"},
    {"😂", "rindo ate chorar", "risada lagrimas engracado kkk"},
    {"🤣", "rolando de rir", "gargalhada hilario risada"},
    {"😅", "suor de alivio", "nervoso ufa suado"},
    {"😆", "rindo de olhos fechados", "risada gargalhada feliz"},
    {"😉", "piscadela", "piscar brincadeira"},
    {"😊", "sorriso de olhos fechados", "corado timido feliz"},
    {"😇", "anjo", "inocente aureola santo"},
    {"😍", "apaixonado", "amor coracao adorei"},
    {"😘", "beijo", "beijinho coracao amor"},
    {"😋", "delicioso", "gostoso saboroso comida"},
    {"😜", "piscando com a lingua", "brincadeira zoeira travesso"},
    {"😎", "oculos escuros", "legal estilo descolado"},
    {"😏", "sorriso malicioso", "ironia safado desdem"},
    {"🙂", "sorriso leve", "ok simpatico tranquilo"},
    {"🙃", "de cabeca para baixo", "ironia invertido bobo"},
    {"😌", "aliviado", "calmo sereno paz"},
    {"😔", "pensativo", "triste abatido reflexivo"},
    {"😞", "decepcionado", "triste desanimado"},
    {"😥", "decepcionado mas aliviado", "triste suor ufa"},
    {"😕", "confuso", "perdido duvida"},
    {"😢", "chorando", "triste lagrima"},
    {"😭", "chorando muito", "triste choro lagrimas"},
    {"😡", "bravo", "raiva furioso"},
    {"😠", "irritado", "raiva zangado"},
    {"😤", "bufando", "frustrado orgulho triunfo"},
    {"😨", "com medo", "assustado susto"},
    {"😱", "gritando de medo", "horror panico grito"},
    {"😲", "surpreso", "espanto chocado"},
    {"😮", "boca aberta", "uau espanto"},
    {"😳", "envergonhado", "corado vergonha"},
    {"😩", "exausto", "cansado esgotado"},
    {"😴", "dormindo", "sono dormir cansado"},
    {"😵", "tonto", "zonzo atordoado"},
    {"😷", "mascara", "doente gripe saude"},
    {"🤒", "com termometro", "febre doente"},
    {"🤕", "com curativo", "machucado ferido"},
    {"🤔", "pensando", "duvida hmm refletir"},
    {"🤨", "desconfiado", "suspeita duvida"},
    {"😐", "neutro", "indiferente serio"},
    {"😒", "entediado", "tedio desinteresse"},
    {"🙄", "revirando os olhos", "tedio impaciente"},
    {"😬", "careta", "constrangido tenso"},
    {"🤫", "pedindo silencio", "segredo psiu quieto"},
    {"🤐", "boca de zíper", "segredo calado"},
    {"🤗", "abraco", "carinho acolher"},
    {"🤩", "maravilhado", "estrelas encantado"},
    {"🧐", "monoculo", "analisar investigar"},
    {"🤯", "cabeca explodindo", "chocado impressionado mente"},
    {"👋", "aceno", "oi ola tchau"},
    {"👍", "joinha", "ok legal curtir aprovado"},
    {"👎", "negativo", "ruim reprovado descurtir"},
    {"👌", "ok", "certo perfeito"},
    {"👏", "palmas", "aplausos parabens"},
    {"🙏", "agradecer", "obrigado prece gratidao"},
    {"💪", "forca", "musculo forte academia"},
    {"👊", "soco", "punho briga"},
    {"🤝", "aperto de mao", "acordo negocio parceria"},
    {"👈", "apontando para a esquerda", "dedo lado"},
    {"👉", "apontando para a direita", "dedo lado"},
    {"👆", "apontando para cima", "dedo acima"},
    {"👇", "apontando para baixo", "dedo abaixo"},
    {"👀", "olhos", "ver olhar espiar"},
    {"📝", "nota", "anotacao escrever texto memo"},
    {"📄", "documento", "arquivo pagina papel"},
    {"📃", "pagina", "papel enrolado documento"},
    {"📂", "pasta aberta", "diretorio arquivos"},
    {"📁", "pasta", "diretorio arquivos"},
    {"📑", "marcadores de pagina", "abas separadores"},
    {"📌", "fixar", "alfinete tachinha"},
    {"📍", "local", "alfinete mapa lugar"},
    {"🔖", "marcador", "favorito etiqueta"},
    {"📚", "livros", "estudo biblioteca leitura"},
    {"📖", "livro aberto", "leitura ler estudo"},
    {"📓", "caderno", "anotacoes escola"},
    {"📒", "livro-razao", "contabilidade registro"},
    {"📕", "livro fechado", "leitura capa"},
    {"📋", "prancheta", "lista tarefas"},
    {"📜", "pergaminho", "historia antigo"},
    {"📊", "grafico de barras", "estatistica dados relatorio"},
    {"📈", "grafico em alta", "crescimento subir lucro"},
    {"📉", "grafico em queda", "descer prejuizo"},
    {"📅", "calendario", "data agenda dia"},
    {"📆", "calendario folheavel", "data agenda mes"},
    {"⏰", "despertador", "alarme acordar hora"},
    {"⌚", "relogio", "hora tempo pulso"},
    {"⏳", "ampulheta", "tempo espera areia"},
    {"💡", "lampada", "ideia luz"},
    {"💰", "saco de dinheiro", "riqueza grana"},
    {"💵", "dinheiro em cedula", "dolar pagamento"},
    {"💳", "cartao de credito", "pagamento compra"},
    {"📧", "email", "correio mensagem"},
    {"📨", "envelope recebido", "correio mensagem entrada"},
    {"📤", "caixa de saida", "enviar correio"},
    {"💬", "balao de fala", "conversa mensagem chat"},
    {"💭", "balao de pensamento", "pensar ideia sonho"},
    {"📢", "alto-falante", "anuncio aviso"},
    {"📣", "megafone", "anuncio torcida"},
    {"📱", "celular", "telefone smartphone"},
    {"💻", "notebook", "computador laptop"},
    {"💾", "disquete", "salvar"},
    {"💿", "disco optico", "cd dvd"},
    {"📷", "camera", "foto fotografia"},
    {"📸", "camera com flash", "foto selfie"},
    {"🔍", "lupa", "buscar pesquisar procurar"},
    {"🔎", "lupa a direita", "buscar pesquisar"},
    {"🔒", "cadeado fechado", "seguro trancado bloqueado"},
    {"🔓", "cadeado aberto", "destrancado desbloqueado"},
    {"🔑", "chave", "senha acesso"},
    {"🔧", "chave inglesa", "ferramenta ajuste consertar"},
    {"🔨", "martelo", "ferramenta construir"},
    {"🔩", "parafuso", "porca ferramenta"},
    {"📦", "pacote", "caixa entrega encomenda"},
    {"🔗", "elo de corrente", "link ligacao"},
    {"📎", "clipe", "anexo papel"},
    {"🏠", "casa", "inicio home residencia"},
    {"🏢", "predio de escritorio", "empresa trabalho"},
    {"🚀", "foguete", "lancamento espaco"},
    {"🎯", "alvo", "meta objetivo foco"},
    {"🏆", "trofeu", "vitoria campeao premio"},
    {"🏁", "bandeira quadriculada", "chegada corrida final"},
    {"✅", "marca de verificacao", "ok feito concluido"},
    {"❌", "x vermelho", "erro cancelado nao"},
    {"❎", "x em quadrado", "cancelar fechar"},
    {"❓", "ponto de interrogacao", "pergunta duvida"},
    {"❔", "interrogacao branca", "pergunta"},
    {"❗", "ponto de exclamacao", "importante atencao"},
    {"❕", "exclamacao branca", "aviso"},
    {"⭐", "estrela", "favorito destaque"},
    {"🌟", "estrela brilhante", "brilho especial"},
    {"✨", "brilhos", "magia faisca"},
    {"⚡", "raio", "energia rapido eletricidade"},
    {"💯", "cem", "pontuacao maxima perfeito"},
    {"🆕", "novo", "novidade"},
    {"🆗", "ok", "botao certo"},
    {"🔝", "topo", "acima melhor"},
    {"🔚", "fim", "final termino"},
    {"🔙", "voltar", "retornar anterior"},
    {"🔜", "em breve", "logo futuro"},
    {"🔟", "dez", "numero"},
    {"🔢", "numeros", "digitos contagem"},
    {"🔤", "letras", "alfabeto abc"},
    {"🚫", "proibido", "bloqueado vetado"},
    {"🚧", "em construcao", "obras trabalho progresso"},
    {"🎉", "festa", "comemoracao parabens celebrar"},
    {"🎊", "confete", "comemoracao celebrar"},
    {"🎁", "presente", "aniversario surpresa"},
    {"🎨", "paleta de pintor", "arte pintura cores"},
    {"🎵", "nota musical", "musica som"},
    {"🎶", "notas musicais", "musica melodia"},
    {"🎬", "claquete", "cinema filme"},
    {"🎮", "controle de videogame", "jogo games"},
    {"🎲", "dado", "jogo sorte"},
    {"💥", "colisao", "explosao batida"},
    {"🔥", "fogo", "quente chama incrivel"},
    {"💤", "zzz", "sono dormir"},
    {"💖", "coracao brilhante", "amor brilho"},
    {"💗", "coracao crescendo", "amor carinho"},
    {"💘", "coracao com flecha", "cupido amor"},
    {"💕", "dois coracoes", "amor romance"},
    {"💙", "coracao azul", "amor"},
    {"💚", "coracao verde", "amor"},
    {"💛", "coracao amarelo", "amor amizade"},
    {"💜", "coracao roxo", "amor"},
    {"🌱", "broto", "planta crescer"},
    {"🌳", "arvore", "natureza planta"},
    {"🌲", "arvore de pinheiro", "natal floresta"},
    {"🍀", "trevo de quatro folhas", "sorte"},
    {"🍃", "folha", "vento natureza"},
    {"🌸", "flor de cerejeira", "primavera sakura"},
    {"🌹", "rosa", "flor romance"},
    {"🌻", "girassol", "flor verao"},
    {"🌍", "terra europa africa", "mundo planeta globo"},
    {"🌎", "terra americas", "mundo planeta globo"},
    {"🌙", "lua crescente", "noite"},
    {"🌞", "sol com rosto", "dia ensolarado calor"},
    {"🌈", "arco-iris", "cores chuva"},
    {"⛅", "sol atras da nuvem", "nublado tempo clima"},
    {"☔", "guarda-chuva com gotas", "chuva"},
    {"💧", "gota", "agua"},
    {"🌊", "onda", "mar praia agua"},
    {"☕", "cafe", "bebida quente xicara"},
    {"🍕", "pizza", "comida"},
    {"🍔", "hamburguer", "lanche comida"},
    {"🍺", "cerveja", "bebida bar"},
    {"🍰", "bolo", "doce sobremesa aniversario"},
    {"🍫", "chocolate", "doce"},
    {"🍎", "maca", "fruta"},
    {"🍌", "banana", "fruta"},
    {"🍓", "morango", "fruta"},
    {"🐶", "cachorro", "cao animal"},
    {"🐱", "gato", "animal felino"},
    {"🦊", "raposa", "animal esperta"},
    {"🐻", "urso", "animal"},
    {"🐯", "tigre", "animal"},
    {"🦁", "leao", "animal rei"},
    {"🐦", "passaro", "animal ave"},
    {"🦉", "coruja", "animal sabedoria"},
    {"🦋", "borboleta", "inseto"},
    {"🐝", "abelha", "inseto mel"},
    {"🚗", "carro", "veiculo transporte"},
    {"🚲", "bicicleta", "bike pedalar"},
    {"🛫", "aviao decolando", "viagem voo"},
    {"🚂", "trem", "viagem ferrovia"},
    {"🚢", "navio", "viagem mar cruzeiro"},
}};

namespace {

// Lower-case accented letters and the plain letter each stands for.
constexpr std::pair<std::u32string_view, char32_t> ACENTOS[] = {
    {U"àáâãä", U'a'}, {U"ç", U'c'},     {U"èéêë", U'e'}, {U"ìíîï", U'i'},
    {U"ñ", U'n'},     {U"òóôõö", U'o'}, {U"ùúûü", U'u'},
};

// Looks the code point up in each group of accented letters and gives that group's plain letter,
// so U+00E7 becomes 'c'. The groups hold lower-case letters only: an upper-case accented letter
// comes back unchanged, which is why the caller lower-cases first.
char32_t sem_acento(char32_t c) {
    for (const auto& [acentuadas, letra] : ACENTOS) {
        // The search is over whole code points, not UTF-8 bytes, so a letter cannot match on part
        // of another one.
        if (acentuadas.find(c) != std::u32string_view::npos) return letra;
    }
    // Letters outside the groups, symbols and emoji pass through as they are.
    return c;
}

// Collects the bytes of the current word and closes it at each white-space character. Leading,
// trailing and repeated spaces give no empty words: "  cafe   quente " yields "cafe" and "quente",
// and a blank text yields an empty list.
std::vector<std::string> palavras_de(std::string_view texto) {
    namespace unicode = platform::unicode;
    std::vector<std::string> palavras;
    std::string atual;
    for (std::size_t i = 0; i < texto.size();) {
        // Decoding whole characters lets white space outside ASCII separate words too, and keeps a
        // multi-byte character from being cut in two.
        const unicode::Decoded d = unicode::decode_at(texto, i);
        if (unicode::is_white_space(d.value)) {
            // The test skips the second and later spaces of a run, when no word is open.
            if (!atual.empty()) palavras.push_back(std::move(atual));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is gathered in it.
            atual.clear();
        } else {
            // The original bytes are copied rather than encoded again from the decoded value.
            atual.append(texto.substr(i, d.length));
        }
        i += d.length;
    }
    // A word that reaches the end of the text has no space after it to close it, so it is added
    // here.
    if (!atual.empty()) palavras.push_back(std::move(atual));
    return palavras;
}

}  // namespace

// Lower-cases the whole text, then replaces accented letters one character at a time: "AÇÃO"
// becomes "ação" and then "acao". Only single code points are replaced; an accent written as a
// separate combining mark stays in the result.
std::string dobra(std::string_view texto) {
    namespace unicode = platform::unicode;
    // Lower-casing has to come first, since the accent groups list no upper-case letters.
    const std::string minusculo = unicode::to_lower(texto);
    std::string dobrado;
    // Replacing a two-byte accented letter with an ASCII one only shortens the text, so the
    // lower-cased size is a fitting reservation.
    dobrado.reserve(minusculo.size());
    for (std::size_t i = 0; i < minusculo.size();) {
        // In UTF-8 a byte below 0x80 is a whole character, so it is copied without decoding. The
        // cast matters where char is signed: the byte 0xC3 would be negative there and be taken
        // for ASCII.
        if (static_cast<unsigned char>(minusculo[i]) < 0x80) {
            dobrado.push_back(minusculo[i++]);
            continue;
        }
        // The ASCII case has been handled above and i moves by whole characters, so it stands at
        // the first byte of a longer sequence here.
        const unicode::Decoded d = unicode::decode_non_ascii(minusculo, i);
        // The replacement is encoded again because it may have another length: U+00E3 takes two
        // bytes and its 'a' takes one.
        unicode::append_utf8(dobrado, sem_acento(d.value));
        i += d.length;
    }
    return dobrado;
}

// Words may match in any order and inside longer words: "azul cor" finds the entry named "coracao
// azul", and "cao" alone finds every heart whose name holds "coracao". The returned pointers refer
// to the static table, so the caller neither owns nor frees them.
std::vector<const Emoji*> buscar(std::string_view consulta) {
    // The query is folded before it is split, so the words are already in the form the entries are
    // compared in.
    const std::vector<std::string> palavras = palavras_de(dobra(consulta));
    std::vector<const Emoji*> achados;
    for (const Emoji& e : EMOJIS) {
        // The space between name and keywords keeps a word from matching across the two: "camera"
        // followed by "foto" does not answer to "rafo". The table's texts are folded as well
        // because one name, "boca de zíper", carries an accent and could not be found by "ziper"
        // otherwise.
        const std::string texto = dobra(std::string(e.nome) + ' ' + std::string(e.palavras));
        const auto esta_no_texto = [&](const std::string& p) {
            return texto.find(p) != std::string::npos;
        };
        // With no words in the query the condition holds for every entry, so a blank search lists
        // the whole table. The address is that of the table's own element, since the loop variable
        // is a reference.
        if (std::ranges::all_of(palavras, esta_no_texto)) achados.push_back(&e);
    }
    return achados;
}

}  // namespace emoji
