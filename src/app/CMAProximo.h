#pragma once
// "CMAs + Próximos": the airstrips, helipads and aerial-means centres nearest
// to the place located in the main window, with the distance in km or
// nautical miles and the bearing from each strip to the place. Opened by the
// main window's "Cma", beside it; closing it unloads it.
#include <QWidget>

class QCheckBox;
class QTreeWidget;

namespace vorn::app {

class Programa;

class CMAProximo : public QWidget {
    Q_OBJECT
public:
    explicit CMAProximo(Programa& programa);

    // Outer size at design, in twips.
    static constexpr int LARGURA = 4680;
    static constexpr int ALTURA = 3090;

    // Load handling (Programa::carrega): the list with the three kinds, in km.
    void aoCarregar();
    // Lists again from the place the main window shows now and the boxes as
    // they are ticked now. With no place located the operator is told and
    // the list is emptied.
    void listaProximas();

    QCheckBox* CKPistas = nullptr;         // "Pistas"
    QCheckBox* CKHelipistas = nullptr;     // "Helipistas"
    QCheckBox* CkCMA = nullptr;            // "CMAs"
    QCheckBox* CKMilhasNauticas = nullptr; // "MilhasNauticas"
    QTreeWidget* LvPistas = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    Programa& programa_;
};

// Text told when "Cma" has no located place to measure from.
inline const QString MSG_SEM_LOCAL = QStringLiteral("Não há nenhum local localizado: localize primeiro um local!...");

} // namespace vorn::app
