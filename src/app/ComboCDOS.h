#pragma once
#include <QObject>
#include <QString>

class QComboBox;

namespace vorn::app {
struct Globais;
}

namespace vorn::navegacao {

// The district combo of the navigation window: iniciaCDOS fills it with the
// 18 codes and selects the configured one; then every edit of its text and
// its loss of focus runs the combo step: a whole code is chosen through
// escolheCDOS (navigation/DistritosCDOS.h) into the program's state `g`,
// any other text clears the current connection and stores nothing. `distritoMudou` tells when the current connection changed or was
// cleared, so that rows read from another district leave the screen.
class ComboCDOS : public QObject {
    Q_OBJECT
public:
    ComboCDOS(QComboBox* cmbCDOS, app::Globais& g);

    // Fills the combo with "01".."18", selects the entry of cpdCodigo read by
    // its leading digits (none, with an empty text, when it does not read 1
    // to 18) and makes that district's connection current (an unselected
    // combo leaves it as it was). Stores nothing and runs no combo step.
    void iniciaCDOS();

    // The combo step on the combo's current text.
    void passo();

signals:
    void distritoMudou();

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void muda(const QString& codigo);

    QComboBox* combo_;
    app::Globais& g_;
    QString actual_; // the code whose connection is current; empty for none
    bool iniciando_ = false;
};

} // namespace vorn::navegacao
