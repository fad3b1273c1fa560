// The real map viewer, marble-qt, on a virtual screen with a window manager:
// what an operator sees beside the program. Skipped where Xvfb, openbox or
// marble-qt are not installed (scripts/install-deps installs them).
#include "geo/PostosVigia.h"
#include "maps/DocumentoKml.h"
#include "maps/MapaPrincipal.h"
#include "maps/MapaQO.h"
#include "maps/SubQuadriculasQO.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "support/EcraVirtual.h"
#include "support/ImprimeQt.h"
#include "support/TempHome.h"
#include "widgets/ShellDesktop.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlField>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace vorn;
using vorn::teste::EcraVirtual;

namespace {

// The 1 km squares of the grid, coded by their south-west corner in km.
class GrelhaEmMemoria : public maps::FonteQO {
public:
    QString quadriculaDoPonto(double x, double y) override
    {
        return QStringLiteral("E%1N%2").arg(int(std::floor(x / 1000))).arg(int(std::floor(y / 1000)));
    }
    std::optional<QSqlRecord> porCodigo(const QString& codigo) override
    {
        static const QRegularExpression forma(QStringLiteral("^E(\\d+)N(\\d+)$"));
        const QRegularExpressionMatch m = forma.match(codigo);
        if (!m.hasMatch()) return std::nullopt;
        const double x = m.captured(1).toInt() * 1000.0, y = m.captured(2).toInt() * 1000.0;
        QSqlRecord r;
        const std::pair<const char*, QVariant> campos[] = {{"qo", codigo},  {"XMIN", x},        {"XMAX", x + 1000},
                                                           {"YMIN", y},     {"YMAX", y + 1000}, {"X_c", x + 500},
                                                           {"Y_c", y + 500}};
        for (const auto& [nome, valor] : campos) {
            QSqlField f(QString::fromLatin1(nome), valor.metaType());
            f.setValue(valor);
            r.append(f);
        }
        return r;
    }
};

// The areas that a grid map's lines enclose in a screen grab, a cell being
// about `lado` pixels across. The lines are the long dark strokes (the
// viewer's small marks, its centre cross and the icons, are not), closed
// where the viewer's own white lines of latitude and longitude cross them.
class Areas {
public:
    Areas(const QImage& imagem, int lado)
        : W(imagem.width()), H(imagem.height()), lado_(lado), linha_(size_t(W) * H), area_(size_t(W) * H, -1)
    {
        std::vector<char> escuro(size_t(W) * H), parede(size_t(W) * H);
        for (int y = 0; y < H; ++y) {
            const auto* linha = reinterpret_cast<const QRgb*>(imagem.constScanLine(y));
            for (int x = 0; x < W; ++x) escuro[i(x, y)] = qGray(linha[x]) < 140;
        }
        std::vector<int> visto(size_t(W) * H, 0);
        std::vector<QPoint> pilha, traco;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (!escuro[i(x, y)] || visto[i(x, y)]) continue;
                QRect r(x, y, 1, 1);
                traco.clear();
                pilha.assign(1, QPoint(x, y));
                visto[i(x, y)] = 1;
                while (!pilha.empty()) {
                    const QPoint p = pilha.back();
                    pilha.pop_back();
                    traco.push_back(p);
                    r |= QRect(p, QSize(1, 1));
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const QPoint q = p + QPoint(dx, dy);
                            if (!dentro(q) || visto[i(q.x(), q.y())] || !escuro[i(q.x(), q.y())]) continue;
                            visto[i(q.x(), q.y())] = 1;
                            pilha.push_back(q);
                        }
                }
                if (std::max(r.width(), r.height()) * 2 < lado) continue;
                for (const QPoint p : traco) linha_[i(p.x(), p.y())] = 1;
            }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dentro(QPoint(x + dx, y + dy)) && linha_[i(x + dx, y + dy)]) parede[i(x, y)] = 1;
        // The areas, by a fill that no line lets through.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (area_[i(x, y)] >= 0 || parede[i(x, y)]) continue;
                const int id = int(limites_.size());
                limites_.emplace_back(x, y, 1, 1);
                pilha.assign(1, QPoint(x, y));
                area_[i(x, y)] = id;
                while (!pilha.empty()) {
                    const QPoint p = pilha.back();
                    pilha.pop_back();
                    limites_[id] |= QRect(p, QSize(1, 1));
                    for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                        const QPoint q = p + d;
                        if (!dentro(q) || area_[i(q.x(), q.y())] >= 0 || parede[i(q.x(), q.y())]) continue;
                        area_[i(q.x(), q.y())] = id;
                        pilha.push_back(q);
                    }
                }
            }
    }

    // The areas that have a grid square's size, inside `onde`.
    std::set<int> celulas(const QRect& onde) const
    {
        std::set<int> c;
        for (int id = 0; id < int(limites_.size()); ++id) {
            const QRect& r = limites_[id];
            if (r.left() == 0 || r.top() == 0 || r.right() == W - 1 || r.bottom() == H - 1) continue;
            if (std::abs(r.width() - lado_) * 4 > lado_ || std::abs(r.height() - lado_) * 4 > lado_) continue;
            if (onde.contains(r)) c.insert(id);
        }
        return c;
    }

    int area(QPoint p) const { return area_[i(p.x(), p.y())]; }
    bool linha(QPoint p) const { return linha_[i(p.x(), p.y())]; }
    bool dentro(QPoint p) const { return p.x() >= 0 && p.y() >= 0 && p.x() < W && p.y() < H; }
    size_t i(int x, int y) const { return size_t(y) * W + x; }

    const int W, H;

private:
    int lado_;
    std::vector<char> linha_;
    std::vector<int> area_;
    std::vector<QRect> limites_;
};

// What a screen grab of a grid map shows.
struct Grelha {
    int celulas = 0;         // whole cells in sight
    int comUmNome = 0;       // those with exactly one label, wholly inside
    int nomesAtravessam = 0; // labels over a line, or in two cells
};

// `mapa` and `semNomes` are the same view of the same map, the second with
// every name emptied: what differs is the labels.
Grelha leGrelha(const QImage& mapa, const QImage& semNomes, int lado)
{
    Grelha g;
    if (mapa.isNull() || semNomes.size() != mapa.size()) return g;
    const Areas a(semNomes, lado);
    // A label's text is dark and its halo light, where the map is neither.
    std::vector<char> ehNome(size_t(a.W) * a.H);
    for (int y = 0; y < a.H; ++y) {
        const auto* com = reinterpret_cast<const QRgb*>(mapa.constScanLine(y));
        const auto* sem = reinterpret_cast<const QRgb*>(semNomes.constScanLine(y));
        for (int x = 0; x < a.W; ++x) {
            const int cinzento = qGray(com[x]);
            ehNome[a.i(x, y)] = (cinzento < 110 || cinzento > 215)
                                && std::abs(qRed(com[x]) - qRed(sem[x])) + std::abs(qGreen(com[x]) - qGreen(sem[x]))
                                           + std::abs(qBlue(com[x]) - qBlue(sem[x]))
                                       > 60;
        }
    }
    const auto nome = [&](QPoint p) { return ehNome[a.i(p.x(), p.y())] != 0; };
    // The cells where the labels are: the viewer's panels and marks aside.
    QRect nomes;
    for (int y = 0; y < a.H; ++y)
        for (int x = 0; x < a.W; ++x)
            if (nome(QPoint(x, y))) nomes |= QRect(x, y, 1, 1);
    const std::set<int> celulas = a.celulas(nomes.adjusted(-lado, -lado, lado, lado));
    g.celulas = int(celulas.size());
    // The labels' pixels, gathered into labels: pixels within 4 of each other.
    std::vector<char> tratado(size_t(a.W) * a.H);
    std::map<int, int> nomesPorCelula;
    std::vector<QPoint> pilha;
    for (int y = 0; y < a.H; ++y)
        for (int x = 0; x < a.W; ++x) {
            if (tratado[a.i(x, y)] || !nome(QPoint(x, y))) continue;
            std::set<int> onde; // the areas it lies in; -1 a line
            pilha.assign(1, QPoint(x, y));
            tratado[a.i(x, y)] = 1;
            while (!pilha.empty()) {
                const QPoint p = pilha.back();
                pilha.pop_back();
                // Beside a line it lies in no area; over one, on the line.
                if (a.area(p) >= 0 || a.linha(p)) onde.insert(a.area(p));
                for (int dy = -4; dy <= 4; ++dy)
                    for (int dx = -4; dx <= 4; ++dx) {
                        const QPoint q = p + QPoint(dx, dy);
                        if (!a.dentro(q) || tratado[a.i(q.x(), q.y())] || !nome(q)) continue;
                        tratado[a.i(q.x(), q.y())] = 1;
                        pilha.push_back(q);
                    }
            }
            bool numaCelula = false;
            for (int id : onde) numaCelula = numaCelula || celulas.count(id);
            if (!numaCelula) continue; // the frame's corner labels, outside the grid
            if (onde.size() == 1)
                ++nomesPorCelula[*onde.begin()];
            else
                ++g.nomesAtravessam;
        }
    for (int c : celulas) g.comUmNome += nomesPorCelula[c] == 1;
    return g;
}

// A copy of a map file with what `que` finds replaced by `por`.
void copiaCom(const QString& de, const QString& para, const QRegularExpression& que, const QString& por)
{
    QFile f(de);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString texto = QString::fromUtf8(f.readAll());
    texto.replace(que, por);
    QFile n(para);
    ASSERT_TRUE(n.open(QIODevice::WriteOnly));
    n.write(texto.toUtf8());
}

// A map file with the names that `nomes` finds emptied.
void semNomes(const QString& de, const QString& para, const QRegularExpression& nomes)
{
    copiaCom(de, para, nomes, QStringLiteral("<name></name>"));
}

// The pixels where two grabs of the same view differ: what the map drawn in
// one adds to the other.
std::vector<QPoint> diferencas(const QImage& a, const QImage& b)
{
    std::vector<QPoint> d;
    if (a.isNull() || a.size() != b.size()) return d;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qRed(la[x]) - qRed(lb[x])) + std::abs(qGreen(la[x]) - qGreen(lb[x]))
                    + std::abs(qBlue(la[x]) - qBlue(lb[x]))
                > 60)
                d.emplace_back(x, y);
    }
    return d;
}

// A pixel of the yellow of the viewer's own icon, the dot it draws for a
// placemark whose style names no icon of its own.
bool amareloDoIcone(QRgb c)
{
    return std::abs(qRed(c) - 255) + std::abs(qGreen(c) - 235) + std::abs(qBlue(c) - 85) <= 24;
}

int pixeisDeIcone(const QImage& imagem, const std::vector<QPoint>& onde)
{
    int n = 0;
    for (const QPoint p : onde) n += amareloDoIcone(imagem.pixel(p));
    return n;
}

int pixeisDeIcone(const QImage& imagem)
{
    int n = 0;
    for (int y = 0; y < imagem.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(imagem.constScanLine(y));
        for (int x = 0; x < imagem.width(); ++x) n += amareloDoIcone(l[x]);
    }
    return n;
}

class VisualizadorReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("marble-qt")).isEmpty())
            GTEST_SKIP() << "marble-qt is not installed (scripts/install-deps installs it)";
        ecra = std::make_unique<EcraVirtual>();
        if (!ecra->pronto()) GTEST_SKIP() << ecra->porqueNao();
        ASSERT_TRUE(home.isValid());
        // The grid maps' icons, beside them as the demo folder has them.
        const QDir icones(QStringLiteral(VORN_SOURCE_DIR "/data/icones"));
        QDirIterator it(icones.path(), {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString de = it.next(), para = home.filePath(QStringLiteral("icones/") + icones.relativeFilePath(de));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(para).path()));
            ASSERT_TRUE(QFile::copy(de, para));
        }
        anterior = platform::setShell(widgets::criaShellDesktop());
    }

    void TearDown() override
    {
        if (anterior) platform::setShell(std::move(anterior));
        ecra.reset();
    }

    // The viewer the program started last, as it recorded it.
    std::optional<qint64> visualizador() const
    {
        QFile f(home.filePath(widgets::REGISTO_VISUALIZADOR));
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("pid=")) return l.mid(4).toLongLong();
        return std::nullopt;
    }

    // Opens the map in a new viewer and waits for its window, the program's
    // events running meanwhile.
    xcb_window_t abre(const QString& ficheiro, const std::optional<platform::VistaMapa>& vista)
    {
        const std::optional<qint64> antes = visualizador();
        EXPECT_TRUE(platform::openMapOrTell(ficheiro, vista));
        return ecra->esperaJanela([&]() -> std::optional<qint64> {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const auto p = visualizador();
            return p == antes ? std::nullopt : p;
        });
    }

    // The squares' names of the map, and the same map without names, in the
    // viewer in turn (the frame's labels of coordinates, which name no square
    // and lie over its corner, left out of both).
    std::pair<QImage, QImage> mostraComESemNomes(const maps::MapaEscrito& r, const QString& ficheiro, int lado,
                                                 int quadrados)
    {
        const QString soQuadrados = home.filePath(QStringLiteral("quadrados.kml"));
        semNomes(ficheiro, soQuadrados, QRegularExpression(QStringLiteral("<name>[^<]*:[^<]*</name>")));
        // Drawn once the grid is in sight (a label over a line may join two
        // of its cells) and nothing changes any more.
        const auto desenhado = [&](const QImage& i) {
            return int(Areas(i, lado).celulas(i.rect()).size()) * 2 >= quadrados;
        };
        const xcb_window_t com = abre(soQuadrados, r.vista);
        EXPECT_NE(com, XCB_WINDOW_NONE) << "the viewer never showed the map";
        const QImage comNomes = ecra->capturaParada(com, desenhado);
        const QString vazio = home.filePath(QStringLiteral("sem-nomes.kml"));
        semNomes(ficheiro, vazio, QRegularExpression(QStringLiteral("<name>[^<]*</name>")));
        const xcb_window_t sem = abre(vazio, r.vista);
        EXPECT_NE(sem, XCB_WINDOW_NONE) << "the viewer never showed the map without names";
        return {comNomes, ecra->capturaParada(sem, desenhado)};
    }

    // Once `condicao` holds, the program's events running meanwhile.
    static bool esperaQue(const std::function<bool()>& condicao, int esperaMs = 60000)
    {
        const QDeadlineTimer limite(esperaMs);
        while (!condicao()) {
            if (limite.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
        return true;
    }

    std::unique_ptr<EcraVirtual> ecra;
    TempHome home;
    platform::ScopedRecordingMessages mensagens;
    std::unique_ptr<platform::Shell> anterior;
};

} // namespace

// Each grid square's name is drawn inside the square it names, in the viewer
// the program opens: on the 1 km squares of "QO" (25 in sight with their
// frame) and on the 100 m squares of "SubQO" (the located place's square, 100
// in sight): every square in sight holds one name, wholly inside it, and no
// name lies over a line.
TEST_F(VisualizadorReal, CadaQuadriculaTemONomeDentroDeSi)
{
    // A window large enough for the whole of each map.
    const QString definicoes = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("KDE/Marble Virtual Globe.conf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(definicoes).path()));
    QFile f(definicoes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[MainWindow]\npos=@Point(0 0)\nsize=@Size(1600 1000)\n");
    f.close();

    GrelhaEmMemoria grelha;
    const maps::LigacoesWeb bases{"https://previsao.test",  "https://vento.test",    "https://mapas.test/mapa.asp",
                                  "https://florestas.test", "https://embebido.test", "icones"};
    // The place in the middle of its square, so that the sub-squares of the
    // square are all in sight.
    const maps::EstadoQO estado{"E254N175", "254500", "175500"};
    struct Caso {
        const char* nome;
        std::function<maps::MapaEscrito(const QString&)> escreve;
        double km;     // the side of a square
        int quadrados; // in sight
    };
    const Caso casos[] = {
        {"QO", [&](const QString& c) { return maps::documentoQO(estado, grelha, c, 2026, bases); }, 1, 25},
        {"SubQO",
         [&](const QString& c) {
             return maps::documentoSubQuadriculas(estado, grelha, maps::SUBQO_COLUNAS, maps::SUBQO_LINHAS, c, 2026,
                                                  bases);
         },
         0.1, 100},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString ficheiro = home.filePath(QStringLiteral("grelha.kml"));
        const maps::MapaEscrito r = c.escreve(ficheiro);
        ASSERT_EQ(r.resultado, maps::ResultadoMapa::Escrito);
        ASSERT_TRUE(r.vista);
        // The viewer draws about 280 / distance pixels a km.
        const int lado = int(std::lround(280 / r.vista->distanciaKm * c.km));
        const auto [comNomes, semNomes] = mostraComESemNomes(r, ficheiro, lado, c.quadrados);
        // The grabs, for a look, where the run names a folder for them.
        if (const QString pasta = qEnvironmentVariable("VORN_CAPTURAS"); !pasta.isEmpty()) {
            comNomes.save(QDir(pasta).filePath(QStringLiteral("%1-com-nomes.png").arg(c.nome)));
            semNomes.save(QDir(pasta).filePath(QStringLiteral("%1-sem-nomes.png").arg(c.nome)));
            if (comNomes.isNull() || semNomes.isNull())
                ecra->ultima_.save(QDir(pasta).filePath(QStringLiteral("%1-ultima.png").arg(c.nome)));
        }
        ASSERT_FALSE(comNomes.isNull()) << "the map was never drawn whole";
        ASSERT_FALSE(semNomes.isNull()) << "the map without names was never drawn whole";
        const Grelha g = leGrelha(comNomes, semNomes, lado);
        EXPECT_EQ(g.celulas, c.quadrados);
        EXPECT_EQ(g.comUmNome, g.celulas);
        EXPECT_EQ(g.nomesAtravessam, 0);
    }
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join(" | ").toStdString();
}

// The sight lines show neither their name ("Tessellated") nor an icon, which
// the viewer would draw over the place they reach: the map looks the same
// with their names emptied, and what the lines add to the map holds no icon.
TEST_F(VisualizadorReal, AsLinhasDeVisadaNaoMostramNomeNemIcone)
{
    CodigoPV::PostosVigiaMemoria postos;
    postos.adiciona(QStringLiteral("PV1"), 240000, 190000, QStringLiteral("Monte Alto"));
    postos.adiciona(QStringLiteral("PV2"), 262000, 185000, QStringLiteral("Serra"));
    maps::EstadoMapa e;
    e.painel.txtLocal = QStringLiteral("Vale Grande");
    e.painel.txtX = QStringLiteral("250000");
    e.painel.txtY = QStringLiteral("200000");
    e.deteccoes = {{QStringLiteral("PV1"), QStringLiteral("45")}, {QStringLiteral("PV2"), QStringLiteral("330")}};
    const QString mapa = home.filePath(QStringLiteral("temp.kml"));
    const maps::MapaEscrito r = maps::documentoLocal(e, postos, mapa, 2026, maps::LigacoesWeb::omissao());
    ASSERT_EQ(r.resultado, maps::ResultadoMapa::Escrito);
    ASSERT_EQ(r.caso, maps::CasoMapa::Deteccoes);
    ASSERT_TRUE(r.vista);

    const QString semNome = home.filePath(QStringLiteral("sem-nome.kml")),
                  semLinhas = home.filePath(QStringLiteral("sem-linhas.kml"));
    const QRegularExpression nome(QStringLiteral("<name>Tessellated</name>"));
    semNomes(mapa, semNome, nome);
    copiaCom(mapa, semLinhas,
             QRegularExpression(QStringLiteral("<Placemark>\r\n<name>Tessellated</name>[\\s\\S]*?</Placemark>\r\n")),
             QString());
    // Drawn once the icons of the posts and the place are.
    const auto desenhado = [](const QImage& i) { return pixeisDeIcone(i) >= 3 * 12; };
    std::vector<QImage> grabs;
    for (const QString& f : {mapa, semNome, semLinhas}) {
        const xcb_window_t janela = abre(f, r.vista);
        ASSERT_NE(janela, XCB_WINDOW_NONE) << "the viewer never showed " << f.toStdString();
        grabs.push_back(ecra->capturaParada(janela, desenhado));
        ASSERT_FALSE(grabs.back().isNull()) << "the map was never drawn whole: " << f.toStdString();
    }
    if (const QString pasta = qEnvironmentVariable("VORN_CAPTURAS"); !pasta.isEmpty())
        for (std::size_t i = 0; i < grabs.size(); ++i)
            grabs[i].save(QDir(pasta).filePath(QStringLiteral("visadas-%1.png").arg(i)));
    EXPECT_EQ(diferencas(grabs[0], grabs[1]).size(), 0u) << "the lines' names are drawn";
    const std::vector<QPoint> linhas = diferencas(grabs[0], grabs[2]);
    EXPECT_GT(linhas.size(), 100u) << "no lines drawn";
    EXPECT_EQ(pixeisDeIcone(grabs[0], linhas), 0) << "the lines have an icon";
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join(" | ").toStdString();
}

// The QO map in the viewer's first window, as the program gives it (1050
// pixels wide): the frame shows no icon at its corner, and the frame's
// corner labels stand clear of the viewer's compass and zoom buttons, in the
// 80 pixels beside the right edge of its map.
TEST_F(VisualizadorReal, AMolduraQONaoTemIconeEAsEtiquetasFicamLongeDosBotoes)
{
    const QRect primeira =
        widgets::janelaInicialVisualizador(QRect(QPoint(0, 0), ecra->tamanho()), QRect(0, 0, 400, 700));
    ASSERT_EQ(primeira.width(), widgets::LARGURA_VISUALIZADOR);
    const QString definicoes = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("KDE/Marble Virtual Globe.conf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(definicoes).path()));
    QFile f(definicoes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Its client area: the frame less the window manager's borders and title.
    f.write(QStringLiteral("[MainWindow]\npos=@Point(%1 %2)\nsize=@Size(%3 %4)\n")
                .arg(primeira.x())
                .arg(primeira.y())
                .arg(primeira.width() - 2)
                .arg(primeira.height() - 30)
                .toUtf8());
    f.close();

    GrelhaEmMemoria grelha;
    const maps::LigacoesWeb bases{"https://previsao.test",  "https://vento.test",    "https://mapas.test/mapa.asp",
                                  "https://florestas.test", "https://embebido.test", "icones"};
    const maps::EstadoQO estado{"E254N175", "254500", "175500"};
    const QString mapa = home.filePath(QStringLiteral("tempQO.kml"));
    const maps::MapaEscrito r = maps::documentoQO(estado, grelha, mapa, 2026, bases);
    ASSERT_EQ(r.resultado, maps::ResultadoMapa::Escrito);
    ASSERT_TRUE(r.vista);
    const QString semEtiquetas = home.filePath(QStringLiteral("sem-etiquetas.kml")),
                  semMoldura = home.filePath(QStringLiteral("sem-moldura.kml"));
    semNomes(mapa, semEtiquetas, QRegularExpression(QStringLiteral("<name>[^<]*:[^<]*</name>")));
    // The frame: the line placemark without a name.
    copiaCom(mapa, semMoldura,
             QRegularExpression(QStringLiteral(
                 "<Placemark>\r\n(<styleUrl>[^<]*</styleUrl>\r\n)?<LineString>[\\s\\S]*?</Placemark>\r\n")),
             QString());
    const int lado = int(std::lround(280 / r.vista->distanciaKm));
    const auto desenhado = [&](const QImage& i) { return int(Areas(i, lado).celulas(i.rect()).size()) * 2 >= 25; };
    std::vector<QImage> grabs;
    for (const QString& m : {mapa, semEtiquetas, semMoldura}) {
        const xcb_window_t janela = abre(m, r.vista);
        ASSERT_NE(janela, XCB_WINDOW_NONE) << "the viewer never showed " << m.toStdString();
        grabs.push_back(ecra->capturaParada(janela, desenhado));
        ASSERT_FALSE(grabs.back().isNull()) << "the map was never drawn whole: " << m.toStdString();
    }
    if (const QString pasta = qEnvironmentVariable("VORN_CAPTURAS"); !pasta.isEmpty())
        for (std::size_t i = 0; i < grabs.size(); ++i)
            grabs[i].save(QDir(pasta).filePath(QStringLiteral("moldura-%1.png").arg(i)));
    const std::vector<QPoint> etiquetas = diferencas(grabs[0], grabs[1]);
    ASSERT_GT(etiquetas.size(), 100u) << "no corner labels drawn";
    int direita = 0;
    for (const QPoint p : etiquetas) direita = std::max(direita, p.x());
    EXPECT_LT(direita, grabs[0].width() - 80) << "a corner label under the viewer's buttons";
    const std::vector<QPoint> moldura = diferencas(grabs[0], grabs[2]);
    EXPECT_GT(moldura.size(), 100u) << "no frame drawn";
    EXPECT_EQ(pixeisDeIcone(grabs[0], moldura), 0) << "the frame has an icon";
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join(" | ").toStdString();
}

// The viewer keeps where and how large the operator put its window: the
// viewer started before is asked to close as its close button does, saves
// its window as it goes, and the next one opens in the same place with the
// same size; one too busy to close in time is ended, and its window kept for
// it. The first one opens where the program put it.
TEST_F(VisualizadorReal, AJanelaFicaOndeEComoOOperadorADeixou)
{
    const QString mapa = home.filePath(QStringLiteral("temp.kml"));
    QFile f(mapa);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"http://earth.google.com/kml/2.2\">\r\n"
            "<Placemark>\r\n<name>Local</name>\r\n<Point>\r\n<coordinates>-7.5,38.5,0</coordinates>\r\n</Point>\r\n"
            "</Placemark>\r\n</kml>\r\n");
    f.close();
    const platform::VistaMapa vista{38.5, -7.5, 15};

    const xcb_window_t primeira = abre(mapa, vista);
    ASSERT_NE(primeira, XCB_WINDOW_NONE);
    const std::optional<qint64> primeiro = visualizador();
    // Where the program put it, in the viewer's own settings.
    QSettings definicoes(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("KDE/Marble Virtual Globe.conf"),
                         QSettings::IniFormat);
    const QPoint posto = definicoes.value("MainWindow/pos").toPoint();
    const QSize tamanho = definicoes.value("MainWindow/size").toSize();
    ASSERT_FALSE(tamanho.isEmpty());
    EXPECT_TRUE(esperaQue([&] { return ecra->area(primeira).size() == tamanho; }))
        << "opened at " << ecra->area(primeira).width() << "x" << ecra->area(primeira).height();
    EXPECT_EQ(ecra->moldura(primeira).topLeft(), posto);

    // The operator moves it and makes it larger.
    const QRect pedido(130, 70, 1100, 800);
    ecra->moveRedimensiona(primeira, pedido);
    ASSERT_TRUE(esperaQue([&] { return ecra->area(primeira).size() == pedido.size(); }))
        << "the window manager did not resize the viewer";
    const QRect moldura = ecra->moldura(primeira), area = ecra->area(primeira);

    const xcb_window_t segunda = abre(mapa, vista);
    ASSERT_NE(segunda, XCB_WINDOW_NONE);
    EXPECT_TRUE(esperaQue([&] { return ecra->area(segunda) == area; }))
        << "opened at " << ecra->area(segunda).x() << "," << ecra->area(segunda).y() << " "
        << ecra->area(segunda).width() << "x" << ecra->area(segunda).height();
    EXPECT_EQ(ecra->moldura(segunda), moldura);
    ASSERT_TRUE(primeiro);
    EXPECT_TRUE(esperaQue([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(*primeiro)); }))
        << "the viewer before is still open";

    // A viewer too busy to close in time is ended, and its window kept for it.
    const QRect outro(40, 90, 900, 700);
    ecra->moveRedimensiona(segunda, outro);
    ASSERT_TRUE(esperaQue([&] { return ecra->area(segunda).size() == outro.size(); }));
    const QRect molduraOcupada = ecra->moldura(segunda), areaOcupada = ecra->area(segunda);
    const std::optional<qint64> ocupado = visualizador();
    ASSERT_TRUE(ocupado);
    ::kill(pid_t(*ocupado), SIGSTOP);
    const auto continua = qScopeGuard([&] { ::kill(pid_t(*ocupado), SIGCONT); });
    const xcb_window_t terceira = abre(mapa, vista);
    ASSERT_NE(terceira, XCB_WINDOW_NONE);
    EXPECT_TRUE(esperaQue([&] { return ecra->area(terceira) == areaOcupada; }));
    EXPECT_EQ(ecra->moldura(terceira), molduraOcupada);
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join(" | ").toStdString();
}
