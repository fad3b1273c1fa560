#pragma once
// "Gestão de Postos Vigia e CMAs": the administration window of the lookout
// posts (tab "Postos Vigia") and of the airstrips, helipads and aerial-means
// centres (tab "CMAs"). It shows the editors and lists of
// resources/Administracao.h, which checks and writes. Opened by the main
// window's "..."; closing it ("Sair" or the close box) unloads it.
#include "resources/Administracao.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorn::app {
class Programa;
}

namespace vorn::recursos {

class Setup : public QWidget {
    Q_OBJECT
public:
    explicit Setup(app::Programa& programa);

    // Outer size, fixed, in twips.
    static constexpr int LARGURA = 6135;
    static constexpr int ALTURA = 3660;
    // Index of each tab in SSTab1.
    static constexpr int TAB_POSTOS = 0;
    static constexpr int TAB_CMAS = 1;

    // Load handling (Programa::carrega): both lists filled, the tab "CMAs" shown.
    void aoCarregar();

    // The editors as their boxes hold them, and back.
    EditorPosto editorPosto() const;
    void mostraEditorPosto(const EditorPosto& e);
    EditorPista editorPista() const;
    void mostraEditorPista(const EditorPista& e);

    // Refills of the two lists.
    void listaPostos();
    void listaCmas();

    QTabWidget* SSTab1 = nullptr;
    QPushButton* Command1 = nullptr; // "Sair"

    // ---- tab "Postos Vigia"
    QTreeWidget* LVPostos = nullptr;
    QLineEdit* txtID = nullptr; // disabled
    QLineEdit* txtindicativo = nullptr;
    QLineEdit* txtDesignacao = nullptr;
    QLineEdit* txtx = nullptr;
    QLineEdit* txty = nullptr;
    QPushButton* Command5 = nullptr;  // "refrescar"
    QPushButton* cmdlimpar = nullptr; // "limpar"
    QPushButton* Command4 = nullptr;  // "apagar"
    QPushButton* Command3 = nullptr;  // "adicionar"
    QPushButton* Command2 = nullptr;  // "editar"
    QPushButton* Command12 = nullptr; // "mostra"

    // ---- tab "CMAs"
    QCheckBox* Check1 = nullptr; // "Pistas"
    QCheckBox* Check2 = nullptr; // "Helipistas"
    QCheckBox* CkCMA = nullptr;  // "CMAs"
    QTreeWidget* LVCMAs = nullptr;
    QLineEdit* txtidpistas = nullptr; // disabled
    QLineEdit* txtcodigo = nullptr;
    QLineEdit* txtnomepista = nullptr;
    QGroupBox* FrameTipo = nullptr;       // "Tipo"
    QRadioButton* opthelipista = nullptr; // "Helipista"
    QRadioButton* optpista = nullptr;     // "Pista"
    QCheckBox* ckCMASimNao = nullptr;     // "CMA"
    QLineEdit* txtxpistas = nullptr;
    QLineEdit* txtypistas = nullptr;
    QPushButton* Command9 = nullptr;  // "refrescar"
    QPushButton* Command10 = nullptr; // "limpar"
    QPushButton* Command6 = nullptr;  // "apagar"
    QPushButton* Command7 = nullptr;  // "adicionar"
    QPushButton* Command8 = nullptr;  // "editar"
    QPushButton* Command11 = nullptr; // "mostrar"

signals:
    // The window is being unloaded (closed).
    void descarregada();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void criaPostos(QWidget* tab);
    void criaCmas(QWidget* tab);
    void ligaPostos();
    void ligaCmas();

    app::Programa& programa_;
    // The row of the strip picked last (codes may repeat), with the Id box.
    QVariant linhaPista_;
};

} // namespace vorn::recursos
