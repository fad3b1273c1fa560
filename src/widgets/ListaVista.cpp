/*
 * Fills a QTreeWidget from a platform::Lista and reads back what each row keeps. mostraLista drops
 * the old rows, rebuilds font, header and widths only for a new list, then adds the rows;
 * tagDaLinha and linhaGuardada read the first column's roles it wrote.
 */
#include "widgets/ListaVista.h"

#include "widgets/ListHelpers.h"
#include "widgets/Twips.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace vorn::widgets {

namespace {

// One role above the tag's Qt::UserRole, so the stored row never overwrites the tag.
constexpr int PAPEL_LINHA = Qt::UserRole + 1;

} // namespace

void mostraLista(QTreeWidget* lista, const platform::Lista& l)
{
    if (!lista || l.efeito == platform::Efeito::Intacta) return;
    dicasTextoCortado(lista);
    lista->clear();
    // Any other fill keeps the columns, font and widths and replaces only the rows.
    if (l.efeito == platform::Efeito::Nova) {
        if (l.tamanhoLetra > 0) {
            QFont f = lista->font();
            f.setPointSizeF(l.tamanhoLetra);
            lista->setFont(f);
        }
        // Read before the columns change; each column's share is taken of this width, then turned
        // back into pixels.
        const int largura = widgets::pixelsToTwips(lista->width());
        QStringList cabecalhos;
        for (const platform::Coluna& c : l.colunas) cabecalhos << c.cabecalho;
        lista->setColumnCount(int(cabecalhos.size()));
        lista->setHeaderLabels(cabecalhos);
        lista->header()->setStretchLastSection(false);
        for (int i = 0; i < int(l.colunas.size()); ++i)
            lista->setColumnWidth(i, widgets::twipsToPixels(l.colunas[std::size_t(i)].largura.emTwips(largura)));
    }
    QList<QTreeWidgetItem*> itens;
    itens.reserve(qsizetype(l.linhas.size()));
    for (const platform::Linha& r : l.linhas) {
        // Rows that a sorted list keeps in the operator's reading order.
        auto* item = new ItemLista;
        item->setText(0, r.texto);
        for (int i = 0; i < int(r.subitens.size()); ++i) item->setText(i + 1, r.subitens[i]);
        item->setData(0, Qt::UserRole, r.tag);
        if (r.linha.isValid()) item->setData(0, PAPEL_LINHA, r.linha);
        // The tip goes on the item column and each subitem column, so it shows on every filled
        // cell.
        if (!r.dica.isEmpty())
            for (int i = 0; i <= int(r.subitens.size()); ++i) item->setToolTip(i, r.dica);
        itens << item;
    }
    lista->addTopLevelItems(itens);
}

QVariant tagDaLinha(const QTreeWidgetItem* linha) { return linha ? linha->data(0, Qt::UserRole) : QVariant(); }

QVariant linhaGuardada(const QTreeWidgetItem* linha) { return linha ? linha->data(0, PAPEL_LINHA) : QVariant(); }

} // namespace vorn::widgets
