#include "DemoData.h"

#include "geo/Coordenadas.h"
#include "platform/Database.h"
#include "platform/NumText.h"
#include "platform/Schema.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <vector>

namespace vorn::demo {

namespace {

using platform::exec;

const char* const kDistritos[18] = {
    "Aveiro", "Beja", "Braga", "Bragança", "Castelo Branco", "Coimbra", "Évora", "Faro", "Guarda",
    "Leiria", "Lisboa", "Portalegre", "Porto", "Santarém", "Setúbal", "Viana do Castelo", "Vila Real", "Viseu",
};

constexpr int DISTRITO = 7; // Évora

struct Concelho {
    int cc;
    const char* nome;
    int codPostal;
    std::vector<const char*> freguesias; // numbered 01, 02, ... in this order
};

const std::vector<Concelho>& concelhos()
{
    static const std::vector<Concelho> c = {
        {1, "Alandroal", 7250,
         {"Alandroal (Nossa Senhora da Conceição)", "Capelins (Santo António)", "Juromenha (Nossa Senhora do Loreto)",
          "Santiago Maior", "São Brás dos Matos (Mina do Bugalho)", "Terena (São Pedro)"}},
        {2, "Arraiolos", 7040,
         {"Arraiolos", "Gafanhoeira (São Pedro)", "Igrejinha", "Sabugueiro", "Santa Justa", "São Gregório", "Vimieiro"}},
        {3, "Borba", 7150, {"Borba (Matriz)", "Orada", "Rio de Moinhos", "Borba (São Bartolomeu)"}},
        {4, "Estremoz", 7100,
         {"Arcos", "Évora Monte (Santa Maria)", "Glória", "Estremoz (Santa Maria)", "Estremoz (Santo André)",
          "Santa Vitória do Ameixial", "Santo Estêvão", "São Bento de Ana Loura", "São Bento do Ameixial",
          "São Bento do Cortiço", "São Domingos de Ana Loura", "São Lourenço de Mamporcão", "Veiros"}},
        {5, "Évora", 7000,
         {"Bacelo", "Canaviais", "Horta das Figueiras", "Malagueira", "Nossa Senhora da Boa Fé",
          "Nossa Senhora da Graça do Divor", "Nossa Senhora da Tourega", "Nossa Senhora de Guadalupe",
          "Nossa Senhora de Machede", "Santo Antão", "São Bento do Mato", "São Mamede", "São Manços",
          "São Miguel de Machede", "São Sebastião da Giesteira", "São Vicente do Pigeiro", "Sé e São Pedro",
          "Senhora da Saúde", "Torre de Coelheiros"}},
        {6, "Montemor-o-Novo", 7050,
         {"Cabrela", "Ciborro", "Cortiçadas de Lavre", "Foros de Vale de Figueira", "Lavre", "Nossa Senhora da Vila",
          "Nossa Senhora do Bispo", "Santiago do Escoural", "São Cristóvão", "Silveiras"}},
        {7, "Mora", 7490, {"Brotas", "Cabeção", "Mora", "Pavia"}},
        {8, "Mourão", 7240, {"Granja", "Luz", "Mourão"}},
        {9, "Portel", 7220,
         {"Alqueva", "Amieira", "Monte do Trigo", "Oriola", "Portel", "Santana", "São Bartolomeu do Outeiro",
          "Vera Cruz"}},
        {10, "Redondo", 7170, {"Montoito", "Redondo"}},
        {11, "Reguengos de Monsaraz", 7200, {"Campinho", "Campo", "Corval", "Monsaraz", "Reguengos de Monsaraz"}},
        {12, "Vendas Novas", 7080, {"Landeira", "Vendas Novas"}},
        {13, "Viana do Alentejo", 7090, {"Aguiar", "Alcáçovas", "Viana do Alentejo"}},
        {14, "Vila Viçosa", 7160,
         {"Bencatel", "Ciladas", "Conceição (Vila Viçosa)", "Pardais", "São Bartolomeu (Vila Viçosa)"}},
    };
    return c;
}

// The district's extent in Gauss-Militar metres and the councils laid out in
// three rows from the north, west to east, roughly as they lie.
constexpr int X0 = 160000, X1 = 300000, Y0 = 130000, Y1 = 225000;
const std::vector<std::pair<int, std::vector<int>>> kFilas = {
    {193000, {7, 2, 4, 3, 14}}, // south edge of the row, councils
    {161000, {12, 6, 5, 10, 1}},
    {Y0, {13, 9, 11, 8}},
};

struct Rect {
    int x0, y0, x1, y1;
    int cx() const { return (x0 + x1) / 2; }
    int cy() const { return (y0 + y1) / 2; }
};

Rect rectConcelho(int cc)
{
    int topo = Y1;
    for (const auto& [base, ccs] : kFilas) {
        const int n = int(ccs.size());
        for (int i = 0; i < n; ++i)
            if (ccs[i] == cc)
                return {X0 + (X1 - X0) * i / n, base, X0 + (X1 - X0) * (i + 1) / n, topo};
        topo = base;
    }
    return {0, 0, 0, 0};
}

// Parish k of n inside a council: a near-square grid, the last row widened.
Rect rectFreguesia(const Rect& r, int k, int n)
{
    const int cols = int(std::ceil(std::sqrt(double(n))));
    const int rows = (n + cols - 1) / cols;
    const int row = k / cols;
    const int inRow = row == rows - 1 ? n - row * cols : cols;
    const int col = k % cols;
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    return {r.x0 + w * col / inRow, r.y1 - h * (row + 1) / rows, r.x0 + w * (col + 1) / inRow, r.y1 - h * row / rows};
}

QByteArray floats(const std::vector<double>& v)
{
    QByteArray out(int(v.size() * 4), Qt::Uninitialized);
    for (size_t i = 0; i < v.size(); ++i) {
        const float f = float(v[i]);
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        qToLittleEndian(bits, out.data() + 4 * i);
    }
    return out;
}

struct Anel {
    std::vector<double> x, y;
};

// Closed rectangle ring with the edge midpoints.
Anel anelRect(const Rect& r)
{
    const int xm = (r.x0 + r.x1) / 2, ym = (r.y0 + r.y1) / 2;
    return {{double(r.x0), double(xm), double(r.x1), double(r.x1), double(r.x1), double(xm), double(r.x0), double(r.x0),
             double(r.x0)},
            {double(r.y0), double(r.y0), double(r.y0), double(ym), double(r.y1), double(r.y1), double(r.y1), double(ym),
             double(r.y0)}};
}

// Closed octagon ring around a centre, whole metres.
Anel octogono(int cx, int cy, int raio)
{
    Anel a;
    for (int k = 0; k <= 8; ++k) {
        const double ang = (k % 8) * PI / 4 + PI / 8;
        a.x.push_back(std::round(cx + raio * std::cos(ang)));
        a.y.push_back(std::round(cy + raio * std::sin(ang)));
    }
    return a;
}

void inserePoligono(const QSqlDatabase& db, const QString& tabela, const QString& colunaId, int id, const Anel& a,
                    const QVariantList& extra = {}, const QString& colunasExtra = QString())
{
    double xmin = a.x[0], xmax = a.x[0], ymin = a.y[0], ymax = a.y[0];
    for (size_t i = 0; i < a.x.size(); ++i) {
        xmin = std::min(xmin, a.x[i]);
        xmax = std::max(xmax, a.x[i]);
        ymin = std::min(ymin, a.y[i]);
        ymax = std::max(ymax, a.y[i]);
    }
    QVariantList v{id, int(a.x.size()), xmin, xmax, ymin, ymax, floats(a.x), floats(a.y)};
    QString cols = colunaId + QStringLiteral(", Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy");
    QString marks = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?");
    if (!colunasExtra.isEmpty()) {
        cols += QStringLiteral(", ") + colunasExtra;
        for (int i = 0; i < extra.size(); ++i)
            marks += QStringLiteral(", ?");
        v += extra;
    }
    exec(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, cols, marks), v);
}

// Deterministic pseudo-random numbers, the same demo on every run.
struct Aleatorio {
    quint32 s = 20021u;
    int entre(int a, int b) // [a, b)
    {
        s = s * 1664525u + 1013904223u;
        return a + int((s >> 8) % quint32(b - a));
    }
};

constexpr int CARTA_LARGURA = 16000, CARTA_ALTURA = 10000, CARTA_COLS = 9, CARTA_FILAS = 10;
constexpr int CARTA_TOPO = 230000;

int cartaDoPonto(int x, int y)
{
    const int col = (x - X0) / CARTA_LARGURA;
    const int fila = (CARTA_TOPO - y) / CARTA_ALTURA;
    return 400 + fila * 10 + col;
}

QString nomeSede(const QString& freguesia)
{
    const int p = freguesia.indexOf(QLatin1String(" ("));
    return p > 0 ? freguesia.left(p) : freguesia;
}

struct Generico {
    const char* nome;
    const char* tipo; // nullptr: no kind
};

const Generico kGenericos[] = {
    {"Monte da Defesa", "Monte"},       {"Herdade do Freixo", "Herdade"},   {"Quinta Nova", "Quinta"},
    {"Moinho do Ribeiro", "Moinho"},    {"Fonte Santa", "Fonte"},           {"Vale de Cortiça", "Lugar"},
    {"Cabeço Alto", "Elevação"},        {"Ribeira de Valverde", "Curso de água"}, {"Monte Branco", nullptr},
    {"Courela das Oliveiras", "Courela"}, {"Barragem Velha", "Barragem"},   {"Tapada Grande", "Tapada"},
};

void latLon(double x, double y, double& lat, double& lon)
{
    double lonW = 0;
    lat = 0;
    Coordenadas::GaussMilitarParaWGS84(x, y, lonW, lat);
    lat = std::round(lat * 1e6) / 1e6;
    lon = -std::round(lonW * 1e6) / 1e6;
}

void recusaSeExistir(const QString& f)
{
    if (QFileInfo::exists(f))
        throw platform::DbError(platform::dberro::FicheiroBloqueado,
                                QStringLiteral("A pasta já tem a base de dados '%1': nada foi alterado.").arg(f));
}

void criaLocal(const QString& ficheiro)
{
    QSqlDatabase db = platform::createDatabase(ficheiro);
    platform::criaTabelasLocais(db);
    platform::Transaction tx(db);
    const std::pair<const char*, QString> linhas[] = {
        {"Raio1", QStringLiteral("40")},
        {"Raio2", QStringLiteral("70")},
        {"Raio3", QStringLiteral("125")},
        {"caminhoBDTopo", QString::fromLatin1(CAMINHO_BD_TOPO)},
        {"NomeCPD", QStringLiteral("Évora")},
        {"CodigoCPD", QStringLiteral("07")},
    };
    for (const auto& [nome, valor] : linhas)
        exec(db, QStringLiteral("INSERT INTO fileloc (nome, caminho) VALUES (?, ?)"), {QString::fromLatin1(nome), valor});
    tx.commit();
}

void criaDefinicoes(const QString& pasta)
{
    const QString ini = QDir(pasta).filePath(QStringLiteral("vorn.ini"));
    if (!QFileInfo::exists(ini)) {
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QSettings s(ini, QSettings::IniFormat);
    namespace k = platform::chave;
    // Values the installation already has are kept.
    const auto poe = [&](const char* chave, const QString& valor) {
        if (!s.contains(QString::fromLatin1(chave)))
            s.setValue(QString::fromLatin1(chave), valor);
    };
    poe(k::senhaBaseDados, QString());
    poe(k::servidorPrevisao, QStringLiteral("https://previsao.example.org"));
    poe(k::servidorVento, QStringLiteral("https://vento.example.org"));
    poe(k::servidorVentoEmbebido, QStringLiteral("https://vento.example.org/embed"));
    poe(k::paginaMapas, QStringLiteral("https://mapas.example.org/mapa.asp"));
    poe(k::servidorFlorestal, QStringLiteral("https://florestas.example.org"));
    poe(k::servidorIcones, QStringLiteral("https://icones.example.org"));
    poe(k::servidorPontosAgua, QStringLiteral("https://pontosagua.example.org"));
    s.sync();
    if (s.status() != QSettings::NoError)
        throw platform::DbError(platform::dberro::FicheiroBloqueado,
                                QStringLiteral("Não foi possível gravar as definições em '%1'.").arg(ini));
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

Resumo criaPastaDemo(const QString& pasta)
{
    const QDir dir(pasta);
    const QString local = dir.filePath(QString::fromLatin1(FICHEIRO_LOCAL));
    const QString topo = dir.filePath(QStringLiteral("bd/") + QString::fromLatin1(FICHEIRO_TOPONIMIA));
    recusaSeExistir(local);
    recusaSeExistir(topo);
    // The Access files the program would import: a newer demo twin would hide them.
    recusaSeExistir(dir.filePath(QStringLiteral("VORN_Files.mdb")));
    recusaSeExistir(dir.filePath(QStringLiteral("bd/") + QString::fromLatin1(CAMINHO_BD_TOPO)));
    if (!QDir().mkpath(dir.filePath(QStringLiteral("bd"))))
        throw platform::DbError(platform::dberro::FicheiroBloqueado,
                                QStringLiteral("Não foi possível criar a pasta '%1'.").arg(dir.filePath(QStringLiteral("bd"))));

    // The settings first: when they cannot be written no database is made.
    criaDefinicoes(pasta);
    criaLocal(local);

    Resumo r;
    QSqlDatabase db = platform::createDatabase(topo);
    platform::criaTabelasToponimia(db);
    platform::Transaction tx(db);

    for (int d = 1; d <= 18; ++d) {
        exec(db, QStringLiteral("INSERT INTO distritos (DD, desig) VALUES (?, ?)"),
             {QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')), QString::fromUtf8(kDistritos[d - 1])});
        ++r.distritos;
    }

    Aleatorio rnd;
    int idToponimo = 0;
    const QString distrito = QString::fromUtf8(kDistritos[DISTRITO - 1]);
    for (const Concelho& c : concelhos()) {
        const QString ddcc = QStringLiteral("%1%2").arg(DISTRITO, 2, 10, QLatin1Char('0')).arg(c.cc, 2, 10, QLatin1Char('0'));
        const QString nomeConcelho = QString::fromUtf8(c.nome);
        exec(db, QStringLiteral("INSERT INTO concelhos (DDCC, desig) VALUES (?, ?)"), {ddcc, nomeConcelho});
        ++r.concelhos;
        const Rect rc = rectConcelho(c.cc);
        const int n = int(c.freguesias.size());
        for (int k = 0; k < n; ++k) {
            const int ine = DISTRITO * 10000 + c.cc * 100 + (k + 1);
            const QString nome = QString::fromUtf8(c.freguesias[k]);
            const Rect rf = rectFreguesia(rc, k, n);
            exec(db, QStringLiteral("INSERT INTO freguesias (DDCCFF, desig) VALUES (?, ?)"), {ine, nome});
            // A few Nulls where the data allows them.
            const bool semDados = (ine % 7) == 0;
            exec(db,
                 QStringLiteral("INSERT INTO FregCart (CodINE, Distrito, Concelho, Freguesia, Nut, CodPostal, "
                                "RegiaoAgraria, NucleoFlorestal, CBOMB) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {ine, distrito, nomeConcelho, nome, QStringLiteral("183"),
                  semDados ? QVariant() : QVariant(c.codPostal),
                  semDados ? QVariant() : QVariant(QStringLiteral("Alentejo")),
                  semDados ? QVariant() : QVariant(QStringLiteral("Alentejo Central")),
                  (ine % 5) == 0 ? QVariant() : QVariant(DISTRITO * 10000 + c.cc * 100 + 1)});
            inserePoligono(db, QStringLiteral("geodatafreg98"), QStringLiteral("INE"), ine, anelRect(rf));
            ++r.freguesias;

            // The parish seat, then a few places around it.
            const auto toponimo = [&](const QString& t, const QVariant& tipo, int x, int y) {
                exec(db,
                     QStringLiteral("INSERT INTO continente (id, nome, xx, yy, Ine, \"descrição\", folha) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {++idToponimo, t, x, y, ine, tipo, cartaDoPonto(x, y)});
                ++r.toponimos;
            };
            const char* tipoSede = k == 0 ? (c.cc == 5 ? "Cidade" : "Vila") : "Lugar";
            toponimo(k == 0 ? nomeConcelho : nomeSede(nome), QString::fromLatin1(tipoSede), rf.cx(), rf.cy());
            for (int g = 0; g < 4; ++g) {
                const Generico& gen = kGenericos[(idToponimo * 7 + g) % std::size(kGenericos)];
                toponimo(QString::fromUtf8(gen.nome), gen.tipo ? QVariant(QString::fromUtf8(gen.tipo)) : QVariant(),
                         rnd.entre(rf.x0 + 100, rf.x1 - 100), rnd.entre(rf.y0 + 100, rf.y1 - 100));
            }
        }
    }

    // 1:25000 sheets over the district.
    for (int fila = 0; fila < CARTA_FILAS; ++fila)
        for (int col = 0; col < CARTA_COLS; ++col) {
            const int x0 = X0 + col * CARTA_LARGURA, y1 = CARTA_TOPO - fila * CARTA_ALTURA;
            exec(db, QStringLiteral("INSERT INTO Cartas25 (Carta, Xmin, Xmax, Ymin, Ymax) VALUES (?, ?, ?, ?, ?)"),
                 {400 + fila * 10 + col, x0, x0 + CARTA_LARGURA, y1 - CARTA_ALTURA, y1});
            ++r.cartas;
        }

    // QO squares of 1 km.
    {
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral("INSERT INTO QO (qo, XMIN, XMAX, YMIN, YMAX, X_c, Y_c) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (int y = Y0; y < Y1; y += 1000)
            for (int x = X0; x < X1; x += 1000) {
                const QVariantList v{QStringLiteral("E%1N%2").arg(x / 1000, 3, 10, QLatin1Char('0')).arg(y / 1000, 3, 10, QLatin1Char('0')),
                                     x, x + 1000, y, y + 1000, x + 500, y + 500};
                for (int i = 0; i < v.size(); ++i)
                    ins.bindValue(i, v[i]);
                if (!ins.exec())
                    throw platform::errorFrom(ins.lastError());
                ++r.quadriculasQO;
            }
    }

    // Protected areas, forest perimeters and Afocelca squares.
    struct Area { int id; const char* nome; const char* classe; int cx, cy, raio; };
    const Area aps[] = {
        {1, "Monfurado", "Sítio de Importância Comunitária", 202000, 177000, 8000},
        {2, "Guadiana", "Sítio de Importância Comunitária", 282000, 145000, 9000},
        {3, "Planície de Évora", "Zona de Protecção Especial", 232000, 170000, 6000},
        {4, "Cabeção", nullptr, 174000, 209000, 6000},
    };
    for (const Area& a : aps)
        inserePoligono(db, QStringLiteral("geodataaps02"), QStringLiteral("id"), a.id, octogono(a.cx, a.cy, a.raio),
                       {QString::fromUtf8(a.nome), a.classe ? QVariant(QString::fromUtf8(a.classe)) : QVariant()},
                       QStringLiteral("Nome, Classificacao"));
    const Area perimetros[] = {
        {1, "Perímetro Florestal da Serra d'Ossa", nullptr, 248000, 190000, 7000},
        {2, nullptr, nullptr, 186000, 148000, 4000},
    };
    for (const Area& a : perimetros)
        inserePoligono(db, QStringLiteral("geodataperimetros02"), QStringLiteral("id"), a.id,
                       octogono(a.cx, a.cy, a.raio), {a.nome ? QVariant(QString::fromUtf8(a.nome)) : QVariant()},
                       QStringLiteral("Nome"));
    int idAfocelca = 0;
    for (int y = Y0; y < Y1; y += 20000)
        for (int x = X0; x < X1; x += 20000) {
            const QString nome = QStringLiteral("%1%2").arg(QChar(u'A' + (x - X0) / 20000)).arg((y - Y0) / 20000 + 1);
            inserePoligono(db, QStringLiteral("geodataafocelpa05"), QStringLiteral("id"), ++idAfocelca,
                           anelRect({x, y, x + 20000, y + 20000}), {nome}, QStringLiteral("Nome"));
        }

    // Lookout posts.
    struct Posto { const char* indicativo; const char* designacao; int x, y; };
    const Posto postos[] = {
        {"PV07-01", "Serra d'Ossa", 246000, 188500}, {"PV07-02", "Monfurado", 203000, 176000},
        {"PV07-03", "Alto de São Bento", 216500, 180500}, {"PV07-04", "Monsaraz", 262000, 158500},
        {"PV07-05", "Portel", 214000, 150000}, {"PV07-06", "Mora", 172000, 212000},
    };
    for (const Posto& p : postos) {
        exec(db, QStringLiteral("INSERT INTO postos_vigia (indicativo, designacao, xx, yy) VALUES (?, ?, ?, ?)"),
             {QString::fromUtf8(p.indicativo), QString::fromUtf8(p.designacao), p.x, p.y});
        ++r.postosVigia;
    }

    // Airstrips, helipads and aerial-means centres.
    struct Pista { const char* codigo; const char* nome; const char* tipo; int cma; int x, y; };
    const Pista pistas[] = {
        {"EVR", "Aeródromo Municipal de Évora", "pista", 1, 221500, 176000},
        {"EST", "Heliporto de Estremoz", "helipista", 1, 244000, 202000},
        {"MMN", "Aeródromo de Montemor-o-Novo", "pista", 0, 197000, 180000},
        {"PTL", "Heliporto de Portel", "HELIPISTA", 1, 213000, 148000},
        {"RGM", "Heliporto de Reguengos de Monsaraz", "helipista", 0, 247000, 152000},
        {"VNV", "Pista de Vendas Novas", "PISTA", 0, 172000, 178000},
        {"MOR", "Campo de Mora", nullptr, 0, 173000, 210000},
    };
    for (const Pista& p : pistas) {
        double lat, lon;
        latLon(p.x, p.y, lat, lon);
        exec(db,
             QStringLiteral("INSERT INTO pistas_geral (\"codigo pista\", nome, \"tipo de pista\", cma, x, y, lat, lon) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {QString::fromUtf8(p.codigo), QString::fromUtf8(p.nome), p.tipo ? QVariant(QString::fromUtf8(p.tipo)) : QVariant(),
              p.cma, p.x, p.y, lat, lon});
        ++r.pistas;
    }

    // Water points, scooping points and aircraft.
    const char* const acesso[] = {"sim", "não", "SIM", nullptr};
    for (int i = 0; i < 8; ++i) {
        const int x = 170000 + i * 15000 + 2500, y = 140000 + (i % 4) * 20000 + 3500;
        double lat, lon;
        latLon(x, y, lat, lon);
        exec(db, QStringLiteral("INSERT INTO pagua (id, nome, x, y, lat, lon, AcessoHelis) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {1001 + i, QStringLiteral("Ponto de Água %1").arg(i + 1), x, y, lat, lon,
              acesso[i % 4] ? QVariant(QString::fromUtf8(acesso[i % 4])) : QVariant()});
    }
    struct Scoop { const char* id; const char* nome; int x, y; const char* notas; };
    const Scoop scoops[] = {
        {"PS01", "Albufeira de Alqueva", 270000, 150000, "Plano de água extenso"},
        {"PS02", "Barragem do Monte Novo", 232000, 172000, nullptr},
        {"PS03", "Barragem da Vigia", 245000, 168000, "Só aviões anfíbios ligeiros"},
    };
    for (const Scoop& s : scoops) {
        double lat, lon;
        latLon(s.x, s.y, lat, lon);
        exec(db, QStringLiteral("INSERT INTO pscoop (ID, nome, x, y, lat, lon, notas) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {QString::fromUtf8(s.id), QString::fromUtf8(s.nome), s.x, s.y, lat, lon,
              s.notas ? QVariant(QString::fromUtf8(s.notas)) : QVariant()});
    }
    struct Aereo { const char* codigo; const char* indicativo; const char* modelo; const char* tipo; double v; };
    const Aereo aereos[] = {
        {"A01", "H01", "AS350", "h", 220}, {"A02", "H02", "BELL 212", "h", 190},
        {"A03", "A01", "AT-802", "a", 300}, {"A04", "A02", "CL-215", "a", 290},
    };
    for (const Aereo& a : aereos) {
        exec(db, QStringLiteral("INSERT INTO aereos (codigo, indicativo, modelo, tipo) VALUES (?, ?, ?, ?)"),
             {QString::fromUtf8(a.codigo), QString::fromUtf8(a.indicativo), QString::fromUtf8(a.modelo),
              QString::fromUtf8(a.tipo)});
        exec(db, QStringLiteral("INSERT INTO aercaracteristicas (modelo, vtrabalho) VALUES (?, ?)"),
             {QString::fromUtf8(a.modelo), a.v});
    }

    tx.commit();
    return r;
}

} // namespace vorn::demo
