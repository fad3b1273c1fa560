#pragma once
// The program's shared state, variable by variable, and the settings it
// comes from: the table `fileloc` of the local database
// (platform/Configuracao.h) and the installation settings
// (platform/Settings.h). Every variable starts empty, 0 or unset; the
// start-up fills them. One run of the program holds it (app/Programa.h) and
// hands it to each window.
#include "navigation/ListaRota.h"
#include "place/Localizacao.h"
#include "platform/Lista.h"

#include <QSqlDatabase>
#include <QString>
#include <cstdint>

namespace vorn {
class LimitesAdmin;
}

namespace vorn::app {

struct Globais {
    // Set by the start-up.
    QSqlDatabase bdConfiguracao; // local database
    std::int32_t raioKm1 = 0;    // radii in km (Raio1..Raio3)
    std::int32_t raioKm2 = 0;
    std::int32_t raioKm3 = 0;
    QString caminhoBaseDados;                       // toponymy database: <program>/bd/<caminhoBDTopo>
    QString caminhoBDPostos;                        // copy of caminhoBaseDados
    QString cpdNome;                                // NomeCPD
    QString cpdCodigo;                              // CodigoCPD; empty: no main window
    LimitesAdmin* limitesFreguesias = nullptr;      // geodatafreg98
    LimitesAdmin* limitesAreasProtegidas = nullptr; // geodataaps02
    LimitesAdmin* limitesPerimetros = nullptr;      // geodataperimetros02
    LimitesAdmin* limitesAfocelca = nullptr;        // geodataafocelpa05
    QSqlDatabase bdToponimia;                       // toponymy database
    QString formatoDataOriginal;                    // user's regional values before the start-up
    QString separadorMilharesOriginal;
    QString separadorDecimalOriginal;

    // Set after the start-up.
    QSqlDatabase bdPostos;         // second handle on the toponymy database
    std::int32_t ultimaTecla = 0;  // last key typed in a type-ahead combo
    QString orientacaoJanela;      // "vertical" / "horizontal"
    std::int32_t alturaJanela = 0; // main window's outer size, twips
    std::int32_t larguraJanela = 0;
    double ultimaPosicaoGPSLatitude = 0; // last point read from the GPS file
    double ultimaPosicaoGPSLongitude = 0;
    QString ligacaoOcorrencias; // current district occurrence server

    // Opens the toponymy database afresh at caminhoBaseDados and puts it in
    // bdToponimia (the lookups' "opening"); throws platform::DbError and then
    // keeps the handle there was.
    QSqlDatabase reabreToponimia();
    // Likewise for bdPostos from caminhoBDPostos.
    QSqlDatabase reabrePostos();
    // The openers that the lists are handed: the toponymy database (afresh,
    // as reabreToponimia) and the local one.
    platform::AbreBase abreToponimia();
    platform::AbreBase abreLocal() const;
    navegacao::BasesRota basesRota();
    // What the location panel's fill reads: `bd` and the four boundary layers.
    place::FontesLocal fontesLocal(const QSqlDatabase& bd) const;
};

} // namespace vorn::app
