// The maps of what the main window holds: "Mapa" and the radius buttons
// ("temp.kml"), "QO" ("tempQO.kml"), "SubQO" and "SubQONMP" ("tempsubQO.kml").
#include "app/Deteccoes.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/Programa.h"
#include "geo/PostosVigia.h"
#include "maps/MapaPrincipal.h"
#include "maps/MapaQO.h"
#include "maps/MapaRaio.h"
#include "maps/SubQuadriculasQO.h"
#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "widgets/Janelas.h"
#include "widgets/ListHelpers.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

namespace vorn::app {

namespace {

// The posts of the maps; the lookout-post connection is opened only when a
// post is looked up.
CodigoPV::PostosVigiaBD postosDaJanela(Globais& g)
{
    // The lambda holds g by reference, so the PostosVigiaBD must not outlive the Globais it was
    // made from; each handler below makes a new one.
    return CodigoPV::PostosVigiaBD([&g] { return g.reabrePostos(); });
}

maps::LigacoesWeb ligacoesWeb()
{
    using namespace platform;
    // Each address comes from the installation settings, with the value from omissao passed as its
    // fallback.
    const maps::LigacoesWeb o = maps::LigacoesWeb::omissao();
    return {installSetting(QString::fromLatin1(chave::servidorPrevisao), o.previsao),
            installSetting(QString::fromLatin1(chave::servidorVento), o.vento),
            installSetting(QString::fromLatin1(chave::paginaMapas), o.mapas),
            installSetting(QString::fromLatin1(chave::servidorFlorestal), o.florestas),
            installSetting(QString::fromLatin1(chave::servidorVentoEmbebido), o.ventoEmbebido),
            installSetting(QString::fromLatin1(chave::servidorIcones), o.icones)};
}

// Copies everything the map writers need out of the widgets into a plain value before any map code
// runs.
maps::EstadoMapa estadoMapa(const CartLocalizacaoOcorrencias_light& w)
{
    maps::EstadoMapa e;
    e.OptCoordenadas = w.OptCoordenadas->isChecked();
    e.Option4 = w.Option4->isChecked();
    e.OptTopo = w.OptTopo->isChecked();
    e.txtx1 = w.txtx1->text();
    e.txty1 = w.txty1->text();
    e.txtx2 = w.txtx2->text();
    e.txty2 = w.txty2->text();
    e.Rumo1 = w.Rumo1->text();
    e.Rumo2 = w.Rumo2->text();
    // Only the post and the bearing of each detection are carried over, in the order of the list.
    for (const Deteccao& d : deteccoes(w.LVDeteccoes)) e.deteccoes.push_back({d.posto, d.rumo});
    // The initializer is positional: its order must match the field order of the panel record in
    // maps::EstadoMapa.
    e.painel = {w.txtDistrito->text(), w.txtConcelho->text(), w.txtFreguesia->text(),  w.txtLocal->text(),
                w.txtX->text(),        w.txtY->text(),        w.txtLat->text(),        w.txtLon->text(),
                w.txtINE->text(),      w.txtNut->text(),      w.TxtAps->toPlainText(), w.txtPerimetro->toPlainText(),
                w.TxtAfocelpa->text()};
    return e;
}

maps::EstadoQO estadoQO(const CartLocalizacaoOcorrencias_light& w)
{
    // The grid maps take only the QO text and the panel's x and y.
    return {w.TxtQO->text(), w.txtX->text(), w.txtY->text()};
}

} // namespace

void CartLocalizacaoOcorrencias_light::Command1_Click()
{
    // What the action before the map changed in the window is seen first.
    widgets::pintaJa();
    // Made for each click rather than kept, so it reads Globais as it is at that moment.
    CodigoPV::PostosVigiaBD postos = postosDaJanela(programa_.globais);
    try {
        maps::mapaPrincipal(estadoMapa(*this), postos, ligacoesWeb());
    } catch (const std::exception& falha) {
        // A failure is shown to the operator and the handler returns normally, so no exception
        // leaves a Qt slot.
        platform::mostraFalha(falha);
    }
}

void CartLocalizacaoOcorrencias_light::ligaMapas()
{
    // The radius buttons: the radius is read at the click.
    const std::pair<QPushButton*, std::int32_t Globais::*> raios[] = {
        {CMDraio, &Globais::raioKm1}, {cmdR50, &Globais::raioKm2}, {cmdR125, &Globais::raioKm3}};
    for (const auto& [botao, raio] : raios) {
        // raio = raio copies the member pointer into the capture, because a structured binding
        // could not be captured directly before C++20.
        connect(botao, &QPushButton::clicked, this, [this, raio = raio] {
            CodigoPV::PostosVigiaBD postos = postosDaJanela(programa_.globais);
            try {
                maps::escreveMapaRaio(estadoMapa(*this), postos, programa_.globais.*raio);
            } catch (const std::exception& falha) {
                platform::mostraFalha(falha);
            }
        });
    }

    // The grid maps, then the main map when theirs was written.
    const auto grelha = [this](const std::function<maps::MapaEscrito(maps::FonteQO&)>& mapa) {
        // The hourglass lives until the lambda returns, so it also covers the main map that
        // Command1_Click writes.
        platform::Hourglass ampulheta;
        maps::MapaEscrito r;
        try {
            // A new toponymy connection is made for each click; a failure to open it is caught and
            // shown like a failure to write the map.
            maps::QuadriculasQOBD fonte(programa_.globais.reabreToponimia());
            r = mapa(fonte);
        } catch (const std::exception& falha) {
            platform::mostraFalha(falha);
        }
        // Only an Escrito result goes on to the main map; any other result, or a write that threw,
        // ends the click after the grid map.
        if (r.resultado == maps::ResultadoMapa::Escrito) Command1_Click();
    };
    // grelha captures only this and is copied into each connection, so every handler has its own
    // copy.
    connect(CmdQO, &QPushButton::clicked, this, [this, grelha] {
        grelha([this](maps::FonteQO& f) { return maps::mapaQO(estadoQO(*this), f, ligacoesWeb()); });
    });
    // Each sub-grid button carries its block size as columns, then lines, passed in that order to
    // mostraSubQuadriculasKml.
    const std::pair<QPushButton*, std::pair<int, int>> blocos[] = {
        {CmdSubQO, {maps::SUBQO_COLUNAS, maps::SUBQO_LINHAS}},
        {SubQONMP, {maps::SUBQONMP_COLUNAS, maps::SUBQONMP_LINHAS}}};
    for (const auto& [botao, tamanho] : blocos) {
        connect(botao, &QPushButton::clicked, this, [this, grelha, tamanho = tamanho] {
            // The inner lambda takes tamanho by reference; grelha calls it before returning, while
            // the handler's copy still exists.
            grelha([&](maps::FonteQO& f) {
                return maps::mostraSubQuadriculasKml(estadoQO(*this), f, tamanho.first, tamanho.second, ligacoesWeb());
            });
        });
    }
}

} // namespace vorn::app
