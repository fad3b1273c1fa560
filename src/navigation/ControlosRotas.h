#pragma once
// What the files of the navigation window share: its kinds of control and
// the databases it reads.
#include "navigation/ListaRota.h"
#include "platform/Lista.h"

#include <QString>

class QLabel;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace vorn::navegacao {

// A report list, one row chosen at a time, with column headers that sort it
// on a click (`ordena`) or do nothing.
QTreeWidget* criaLista(QWidget* pai, const char* nome, int l, int t, int w, int h, bool ordena = true);
QLabel* criaRotulo(QWidget* pai, const QString& texto, int l, int t, int w, int h = 255);
// The buttons at the foot of a tab: "Mostrar" and "Aceitar" at the right, a
// third ("Ponto Selecionado") at the left.
QPushButton* botaoMostrar(QWidget* pagina, const char* nome, const QString& texto = QStringLiteral("Mostrar"));
QPushButton* botaoAceitar(QWidget* pagina, const char* nome);
QPushButton* botaoPontoSeleccionado(QWidget* pagina, const char* nome);

// The toponymy database (the shared handle, opened afresh) and the local one.
platform::AbreBase abreToponimia();
platform::AbreBase abreLocal();
BasesRota basesRota();

} // namespace vorn::navegacao
