#pragma once
// What the files of the navigation window share: the buttons at the foot of
// its tabs.
#include "navigation/ListaRota.h"
#include "platform/Lista.h"

#include <QString>

class QPushButton;
class QWidget;

namespace vorn::navegacao {

// The buttons at the foot of a tab: "Mostrar" and "Aceitar" at the right, a
// third ("Ponto Selecionado") at the left.
QPushButton* botaoMostrar(QWidget* pagina, const char* nome, const QString& texto = QStringLiteral("Mostrar"));
QPushButton* botaoAceitar(QWidget* pagina, const char* nome);
QPushButton* botaoPontoSeleccionado(QWidget* pagina, const char* nome);

} // namespace vorn::navegacao
