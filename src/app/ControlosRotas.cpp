/*
 * Makes the three standard buttons at the foot of a navigation tab, all on one row at the same
 * height.
 */
#include "app/ControlosRotas.h"

#include "widgets/Controlos.h"

#include <QPushButton>

namespace vorn::navegacao {

namespace {

// The foot of a tab's page.
constexpr int TOPO_BOTOES = 2880;
constexpr int ALTURA_BOTAO = 330;

} // namespace

QPushButton* botaoMostrar(QWidget* pagina, const char* nome, const QString& texto)
{
    // Spans 2880 to 4140 twips, leaving a 60-twip gap before "Aceitar" at 4200.
    return widgets::cria<QPushButton>(pagina, nome, 2880, TOPO_BOTOES, 1260, ALTURA_BOTAO, texto);
}

QPushButton* botaoAceitar(QWidget* pagina, const char* nome)
{
    return widgets::cria<QPushButton>(pagina, nome, 4200, TOPO_BOTOES, 1260, ALTURA_BOTAO, QStringLiteral("Aceitar"));
}

QPushButton* botaoPontoSeleccionado(QWidget* pagina, const char* nome)
{
    // Wider than the other two buttons and placed at the left edge, from 60 to 1860 twips.
    return widgets::cria<QPushButton>(pagina, nome, 60, TOPO_BOTOES, 1800, ALTURA_BOTAO,
                                      QStringLiteral("Ponto Selecionado"));
}

} // namespace vorn::navegacao
