// "Rotas": the navigation window opened with the located place handed over;
// the main window hides until "Localizações" gives control back.
#include "app/MainWindow.h"
#include "app/Programa.h"
#include "app/Rotas.h"
#include "widgets/Janelas.h"
#include "widgets/ListHelpers.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vorn::app {

using namespace widgets;

void CartLocalizacaoOcorrencias_light::ligaRotas()
{
    connect(Command3, &QPushButton::clicked, this, [this] {
        // Loaded first: its load never sees the place handed over now.
        navegacao::rotas* r = programa_.carrega<navegacao::rotas>();
        r->txtDistrito->setText(txtDistrito->text());
        r->txtConcelho->setText(txtConcelho->text());
        r->txtFreguesia->setText(txtFreguesia->text());
        r->txtLocal->setText(txtLocal->text());
        r->definePainel(2, txtLocal->text());
        r->txtX->setText(txtX->text());
        r->definePainel(3, txtX->text());
        r->txtY->setText(txtY->text());
        r->definePainel(4, txtY->text());
        r->txtLat->setText(txtLat->text());
        r->txtLon->setText(txtLon->text());
        r->txtINE->setText(txtINE->text());
        r->txtNut->setText(txtNut->text());
        r->TxtAfocelpa->setText(TxtAfocelpa->text());
        r->TxtAps->setPlainText(TxtAps->toPlainText());
        r->txtPerimetro->setPlainText(txtPerimetro->toPlainText());
        r->txtNucleoFlorestal->setText(txtNucleoFlorestal->text());
        r->txtRegiaoAgraria->setText(txtRegiaoAgraria->text());
        r->show();
        janelaSempreVisivel(r, true);
        r->raise();
        r->activateWindow();
        // "Localizações" shows it again where the operator left it.
        escondeNoLugar(this);
    });
}

} // namespace vorn::app
