// "Mapa": the map of what the main window holds, written to "temp.kml".
#include "app/Deteccoes.h"
#include "app/Globais.h"
#include "app/ListHelpers.h"
#include "app/MainWindow.h"
#include "maps/MapaPrincipal.h"
#include "platform/Database.h"
#include "platform/Settings.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace vorn::app {

namespace {

// The lookout-post connection is opened only when a post is looked up.
class PostosDaJanela : public maps::FontePostos {
public:
    std::optional<maps::PostoVigia> procura(const QString& indicativo) override
    {
        if (!fonte_) fonte_.emplace(reabrePostos());
        return fonte_->procura(indicativo);
    }

private:
    std::optional<maps::PostosVigiaBD> fonte_;
};

maps::LigacoesWeb ligacoesWeb()
{
    using namespace platform;
    const maps::LigacoesWeb o = maps::LigacoesWeb::omissao();
    return {installSetting(QString::fromLatin1(chave::servidorPrevisao), o.previsao),
            installSetting(QString::fromLatin1(chave::servidorVento), o.vento),
            installSetting(QString::fromLatin1(chave::paginaMapas), o.mapas),
            installSetting(QString::fromLatin1(chave::servidorFlorestal), o.florestas)};
}

} // namespace

void CartLocalizacaoOcorrencias_light::Command1_Click()
{
    maps::EstadoMapa e;
    e.OptCoordenadas = OptCoordenadas->isChecked();
    e.Option4 = Option4->isChecked();
    e.OptTopo = OptTopo->isChecked();
    e.txtx1 = txtx1->text();
    e.txty1 = txty1->text();
    e.txtx2 = txtx2->text();
    e.txty2 = txty2->text();
    e.Rumo1 = Rumo1->text();
    e.Rumo2 = Rumo2->text();
    for (const Deteccao& d : deteccoes(LVDeteccoes)) e.deteccoes.push_back({d.posto, d.rumo});
    e.painel = {txtDistrito->text(), txtConcelho->text(), txtFreguesia->text(), txtLocal->text(),
                txtX->text(),        txtY->text(),        txtLat->text(),       txtLon->text(),
                txtINE->text(),      txtNut->text(),      TxtAps->toPlainText(), txtPerimetro->toPlainText(),
                TxtAfocelpa->text()};
    PostosDaJanela postos;
    try {
        maps::mapaPrincipal(e, postos, ligacoesWeb());
    } catch (const std::exception& falha) {
        mostraFalha(falha);
    }
}

} // namespace vorn::app
