/*
 * A flat Qt table model of rows whose cells are read as text, with per-column headers, optional
 * right alignment and a blue first cell for marked rows. Both preenche and sort reset the model
 * around ordena. The chosen column and order stay in ordem_, so a later fill comes back sorted the
 * same way. Sorting compares cell texts with platform::comparaTexto and keeps rows with equal
 * texts in their previous order.
 */
#include "sightings/ListaMelhores.h"

#include "platform/Database.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

namespace vorn::sightings {

void ListaMelhores::preenche(const std::vector<Coluna>& colunas, std::vector<LinhaLista> linhas)
{
    beginResetModel();
    colunas_ = colunas;
    linhas_ = std::move(linhas);
    // This runs inside the reset, so views never see the new rows before they are sorted.
    ordena();
    endResetModel();
}

QString ListaMelhores::texto(int linha, int coluna) const
{
    // A row out of range gives an empty text rather than reading past linhas_.
    if (linha < 0 || linha >= rowCount()) return {};
    return linhas_[static_cast<std::size_t>(linha)].celula(coluna).toString();
}

bool ListaMelhores::azul(int linha) const
{
    return linha >= 0 && linha < rowCount() && linhas_[static_cast<std::size_t>(linha)].azul;
}

int ListaMelhores::rowCount(const QModelIndex& pai) const
{
    // A valid parent has no children, so the model has a single level.
    return pai.isValid() ? 0 : static_cast<int>(linhas_.size());
}

int ListaMelhores::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : static_cast<int>(colunas_.size());
}

QVariant ListaMelhores::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid()) return {};
    switch (papel) {
    case Qt::DisplayRole: return texto(indice.row(), indice.column());
    case Qt::TextAlignmentRole: {
        const auto c = static_cast<std::size_t>(indice.column());
        const bool direita = c < colunas_.size() && colunas_[c].direita;
        return QVariant::fromValue(Qt::Alignment((direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    case Qt::ForegroundRole:
        if (indice.column() == 0 && azul(indice.row())) return QBrush(QColor(0, 0, 255));
        return {};
    default: return {};
    }
}

QVariant ListaMelhores::headerData(int seccao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao != Qt::Horizontal || seccao < 0 || seccao >= columnCount()) return {};
    const Coluna& c = colunas_[static_cast<std::size_t>(seccao)];
    if (papel == Qt::DisplayRole) return c.cabecalho;
    if (papel == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment((c.direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

void ListaMelhores::sort(int coluna, Qt::SortOrder ordem)
{
    if (coluna < 0 || coluna >= columnCount()) return;
    beginResetModel();
    ordem_ = {coluna, ordem};
    ordena();
    endResetModel();
}

void ListaMelhores::ordena()
{
    // A fill with fewer columns can leave ordem_ past the last column; the rows then keep the
    // order they came in, and the choice stays for a later fill.
    if (!ordem_ || ordem_->first >= columnCount()) return;
    const int c = ordem_->first;
    const bool descendente = ordem_->second == Qt::DescendingOrder;
    // The column's texts once, then the rows in the order the operator reads them.
    std::vector<std::pair<QString, std::size_t>> chaves;
    chaves.reserve(linhas_.size());
    for (std::size_t i = 0; i < linhas_.size(); ++i) chaves.emplace_back(linhas_[i].celula(c).toString(), i);
    std::stable_sort(chaves.begin(), chaves.end(), [descendente](const auto& a, const auto& b) {
        // Descending swaps the arguments instead of negating the result, so equal texts still
        // compare as not less and stable_sort keeps them in place.
        return (descendente ? platform::comparaTexto(b.first, a.first) : platform::comparaTexto(a.first, b.first)) < 0;
    });
    std::vector<LinhaLista> ordenadas;
    ordenadas.reserve(linhas_.size());
    for (const auto& k : chaves) ordenadas.push_back(std::move(linhas_[k.second]));
    linhas_ = std::move(ordenadas);
}

} // namespace vorn::sightings
