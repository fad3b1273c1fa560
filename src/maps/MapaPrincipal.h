#pragma once
// "Mapa": the map of what the main window holds, in one of five cases.
#include "geo/PostosVigia.h"
#include "maps/BalaoLocal.h"
#include "platform/Shell.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vorn::maps {

class DocumentoKml;

// One entry of the detection list: post code (item text) and bearing text.
struct DeteccaoMapa {
    QString posto;
    QString rumo;
};

// What the main window holds that the map reads.
struct EstadoMapa {
    bool OptCoordenadas = false;
    bool Option4 = false;
    bool OptTopo = false;
    QString txtx1, txty1, txtx2, txty2;
    QString Rumo1, Rumo2;
    std::vector<DeteccaoMapa> deteccoes;
    PainelMapa painel;
};

enum class CasoMapa {
    Nenhum = 0,
    TriangulacaoAerea = 1,
    Coordenadas = 2,
    Toponimo = 3,
    Deteccoes = 4,
    DeteccaoUnica = 5,
};

// The case the window's state asks for (case 5 still needs its post found).
// A box whose number lies beyond the range of a double throws OverflowError.
CasoMapa decideCaso(const EstadoMapa& estado);

// A place counts as located when the panel's x and y are both above 0.
bool localLocalizado(const PainelMapa& painel);

// A post of a detection, at its position, with the bearing text.
struct Observador {
    CodigoPV::PostoVigia posto;
    CodigoPV::Posicao posicao;
    QString rumo;
};

// What a map of the window's state draws, once its posts are looked up.
struct SituacaoMapa {
    CasoMapa caso = CasoMapa::Nenhum;
    double x = 0, y = 0;                  // the place
    std::vector<Observador> observadores; // each post found
};

// Decides the case and looks up its posts, before any file is touched: Nenhum
// when there is nothing to draw. A post that is not there is left out; one
// without a position throws the platform::DbError that says why
// (CodigoPV::PostoVigia::faltaPosicao), as does a failed lookup.
SituacaoMapa situacaoMapa(const EstadoMapa& estado, CodigoPV::FontePostos& postos);

// The placemarks of the case in file order, the place's own written by `local`;
// the sight lines in the style `estiloLinhas` that the document already
// defines, or without one in ESTILO_LINHA, which a case with sight lines
// then defines first, so it comes before any placemark of the document.
void escreveMarcadores(DocumentoKml& doc, const EstadoMapa& estado, const SituacaoMapa& situacao,
                       const std::function<void()>& local, const char* estiloLinhas = nullptr);

// FalhaEscrita: the map was not written, because one of its points has no
// WGS84 position or because the file could not be written. Recusado: nothing
// written, and `erro` says why in the operator's words.
enum class ResultadoMapa { NadaEscrito, Escrito, FalhaEscrita, Recusado };

struct MapaEscrito {
    ResultadoMapa resultado = ResultadoMapa::NadaEscrito;
    CasoMapa caso = CasoMapa::Nenhum;
    QString erro; // why the map was not written, or why it was refused
    // Where the viewer opens the map: over its place, from far enough to
    // see what it draws around it.
    std::optional<platform::VistaMapa> vista;
};

// A viewer's view over a Gauss-Militar point from `km` km up; none for a
// point without a WGS84 position.
std::optional<platform::VistaMapa> vistaSobre(double x, double y, double km);
// A view over the middle of the box of Gauss-Militar points, from one and a
// half times its larger side up and `kmMinimo` km at least; none for no point.
std::optional<platform::VistaMapa> vistaSobrePontos(const std::vector<std::pair<double, double>>& pontos,
                                                    double kmMinimo);

// Writes a whole document at `caminho` through `escreve`: Escrito, or
// FalhaEscrita with the reason (a point without a WGS84 position, or the
// file not written; the earlier file then left as it was).
MapaEscrito escreveDocumento(const QString& caminho, const std::function<void(DocumentoKml&)>& escreve);

// A whole map action on the program folder's file `nome`: `escreve` writes
// the map at the file's path, for the current year; a written map is then
// handed to the viewer, a refusal or a failure told to the operator.
MapaEscrito accaoMapa(const QString& nome, const std::function<MapaEscrito(const QString& caminho, int ano)>& escreve);

// Writes the map document of the state into `caminho` (the file is left as it
// was when nothing is written). Throws platform::DbError from the post lookup
// and OverflowError for a box whose number lies beyond the range of a double.
MapaEscrito documentoLocal(const EstadoMapa& estado, CodigoPV::FontePostos& postos, const QString& caminho, int ano,
                           const LigacoesWeb& bases);

// The whole "Mapa" action: writes "temp.kml" in the program folder and hands
// it to the viewer; a map that is not written, and one that cannot be
// opened, is told to the operator.
MapaEscrito mapaPrincipal(const EstadoMapa& estado, CodigoPV::FontePostos& postos, const LigacoesWeb& bases);

} // namespace vorn::maps
