/*
 * Treats a QTreeWidget as a numbered table of detections. linha turns a row number counted from 1
 * into an item, and every reader and writer goes through it. A number out of range therefore gives
 * nothing, false or 0 instead of touching the list. Writers select the row they touched, and a
 * removal drops the selection that row held. Date-times pass through one fixed format in the C
 * locale.
 */
#include "app/Deteccoes.h"

#include "platform/Messages.h"
#include "widgets/Twips.h"

#include <QLocale>
#include <QTreeWidget>

namespace vorn::app {

namespace {

// Gives null for a null list, for 0 or a negative number, and for any number past the last row;
// row 1 is item 0.
QTreeWidgetItem* linha(const QTreeWidget* lista, int numero)
{
    if (!lista || numero < 1 || numero > lista->topLevelItemCount()) return nullptr;
    return lista->topLevelItem(numero - 1);
}

// The column order here is the order in which the readers rebuild a Deteccao; the fifth column is
// left empty.
void preenche(QTreeWidgetItem* it, const Deteccao& d)
{
    it->setText(0, d.posto);
    it->setText(1, d.rumo);
    it->setText(2, d.dataHora);
    it->setText(3, d.primeiraDeteccao);
}

} // namespace

// Uses the C locale so the text does not depend on the user's regional settings.
QString textoDataHora(const QDateTime& dh) { return QLocale::c().toString(dh, FORMATO_DH); }

// Spaces around the text are ignored; any other departure from the format gives an invalid value.
QDateTime leDataHora(const QString& texto) { return QLocale::c().toDateTime(texto.trimmed(), FORMATO_DH); }

void preparaListaDeteccoes(QTreeWidget* lista, const QString& /*naoUsado*/)
{
    platform::Hourglass ampulheta;
    lista->clear();
    lista->setColumnCount(0);
    // A list 4000 twips wide gives 4000 / 4 - 50 = 950 twips per column; a list narrower than 200
    // twips gives a negative width, hence the clamp to 0 below.
    const int largura = widgets::geometryTwips(lista).width() / 4 - 50;
    const QStringList cabecalhos{QStringLiteral("PV"), QStringLiteral("Rumo"), QStringLiteral("DH"),
                                 QStringLiteral("1ªDetecção"), QStringLiteral("PV")};
    lista->setColumnCount(static_cast<int>(cabecalhos.size()));
    lista->setHeaderLabels(cabecalhos);
    for (int c = 0; c < cabecalhos.size(); ++c) lista->setColumnWidth(c, std::max(0, widgets::twipsToPixels(largura)));
}

int numeroDeteccoes(const QTreeWidget* lista) { return lista ? lista->topLevelItemCount() : 0; }

std::optional<Deteccao> deteccao(const QTreeWidget* lista, int numero)
{
    const QTreeWidgetItem* it = linha(lista, numero);
    if (!it) return std::nullopt;
    return Deteccao{it->text(0), it->text(1), it->text(2), it->text(3)};
}

std::vector<Deteccao> deteccoes(const QTreeWidget* lista)
{
    std::vector<Deteccao> r;
    // Only numbers in range are asked for, so the dereference always has a value.
    for (int i = 1; i <= numeroDeteccoes(lista); ++i) r.push_back(*deteccao(lista, i));
    return r;
}

int procuraPosto(const QTreeWidget* lista, const QString& posto)
{
    for (int i = 1; i <= numeroDeteccoes(lista); ++i)
        if (linha(lista, i)->text(0) == posto) return i;
    return 0;
}

int deteccaoSeleccionada(const QTreeWidget* lista)
{
    for (int i = 1; i <= numeroDeteccoes(lista); ++i)
        if (linha(lista, i)->isSelected()) return i;
    return 0;
}

void seleccionaDeteccao(QTreeWidget* lista, int numero)
{
    if (!lista) return;
    lista->clearSelection();
    if (QTreeWidgetItem* it = linha(lista, numero)) {
        it->setSelected(true);
        lista->setCurrentItem(it);
    }
}

int acrescentaDeteccao(QTreeWidget* lista, const Deteccao& d)
{
    auto* it = new QTreeWidgetItem();
    preenche(it, d);
    lista->addTopLevelItem(it);
    // The number is read back rather than taken to be the last row, in case the list is sorted.
    const int numero = lista->indexOfTopLevelItem(it) + 1;
    seleccionaDeteccao(lista, numero);
    return numero;
}

bool escreveDeteccao(QTreeWidget* lista, int numero, const Deteccao& d)
{
    QTreeWidgetItem* it = linha(lista, numero);
    if (!it) return false;
    preenche(it, d);
    // A sorted list may have moved the row.
    seleccionaDeteccao(lista, lista->indexOfTopLevelItem(it) + 1);
    return true;
}

bool removeDeteccao(QTreeWidget* lista, int numero)
{
    QTreeWidgetItem* it = linha(lista, numero);
    if (!it) return false;
    const bool eraSeleccionada = it->isSelected();
    // The rows after it move up one place, so each of their numbers drops by one.
    delete lista->takeTopLevelItem(numero - 1);
    // The view would move the selection to a neighbour; a later "remove the
    // selected row" must not take that one.
    if (eraSeleccionada) lista->clearSelection();
    return true;
}

void limpaDeteccoes(QTreeWidget* lista)
{
    if (lista) lista->clear();
}

} // namespace vorn::app
