#pragma once
// The rows of the list "Os melhores PV:" as a table model: filled whole in
// one reset, sorted on a column's text, the sort kept for the next fill.
#include "sightings/MelhoresPV.h"

#include <QAbstractTableModel>
#include <optional>
#include <vector>

namespace vorn::sightings {

class ListaMelhores : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the columns and the rows; a sort set earlier orders the new rows.
    void preenche(const std::vector<Coluna>& colunas, std::vector<LinhaLista> linhas);
    const std::vector<Coluna>& colunas() const { return colunas_; }
    QString texto(int linha, int coluna) const;
    bool azul(int linha) const;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int seccao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;
    // Orders the rows by the text of the column as the operator reads it
    // (platform::comparaTexto; rows of equal text keep their order) and
    // keeps the sort for later fills.
    void sort(int coluna, Qt::SortOrder ordem = Qt::AscendingOrder) override;

private:
    void ordena();

    std::vector<Coluna> colunas_;
    std::vector<LinhaLista> linhas_;
    std::optional<std::pair<int, Qt::SortOrder>> ordem_;
};

} // namespace vorn::sightings
