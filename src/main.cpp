// Entry point of Vellumark. The window and the application core are not part of this build
// yet; until they are, the program only says so.
#include <cstdio>

int main() {
    std::puts("Vellumark: a janela do aplicativo ainda não faz parte desta versão.");
    return 0;
}
