// Times, on the full-scale synthetic database and through the main window:
// "Pesquisar" listing every toponym of the largest district into TVLocais,
// and the panel fill of one click on a toponym. Beside each search, the
// peer: the table kept in memory as the program keeps it (each name, its
// folded text and its rank in the order of names, the rows with a whole Ine
// by Ine; read again when the file has changed), the range of the district
// found by a binary search, the names matched on their folded text and
// ordered by rank and stored order, the district's parishes read at each
// search as the program reads them, into a lazy model of a tree like the
// program's, in a window of its own; the texts written as the tree asks for
// them. The program and the peer take turns at going first, nothing between
// them, each to its tree painted; their rows are compared. The program's
// peak memory is read after its own rounds, before the peer holds anything.
// Last, the toponym table read cold (on a connection of its own, as a
// process's first search reads it) and the whole read-ahead of the splash,
// at 1, 2 and 4 times the toponyms.
//   bench_place [folder] [--toponimos=N]   (N times the toponyms; 1, 2, 4)
// Exits non-zero when the peer's rows differ from the program's, when a
// figure timed nothing or when a goal it prints is missed.
#include "ArranqueBench.h"
#include "Frescura.h"
#include "PastaBench.h"
#include "Veredicto.h"
#include "app/Arranque.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/PainelJanela.h"
#include "app/Programa.h"
#include "geo/LimitesAdmin.h"
#include "geo/TabelaToponimos.h"
#include "place/Localizacao.h"
#include "place/PesquisaToponimia.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "widgets/Janelas.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTreeView>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <optional>
#include <sqlite3.h>
#include <sys/resource.h>
#include <vector>

using namespace vorn;

using bench::mediana;

namespace {

QString textoDe(sqlite3_stmt* st, int c)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
}

// The peer's table and search.
class ToponimosPar {
public:
    ToponimosPar(sqlite3* db, const QByteArray& caminho) : db_(db), frescura_(db, caminho) {}

    // What a search found: rows of the table in the order shown, and the
    // parishes of the range by code (the first row of a code).
    struct Resultado {
        std::vector<std::uint32_t> linhas;
        QHash<qint64, QString> freguesias;
    };

    // The district's toponyms whose names hold the letters (plain letters:
    // anywhere, or at the start), in the order of names, then stored order.
    Resultado pesquisa(const QString& distrito, const QString& letras, bool meio)
    {
        if (!frescura_.igual()) carrega();
        Resultado r;
        // The district's code, its name compared as the program compares text.
        const QString alvo = dobra(distrito);
        qint64 codigo = -1;
        cada("SELECT DD, desig FROM distritos ORDER BY rowid", [&](sqlite3_stmt* st) {
            if (codigo < 0 && sqlite3_column_type(st, 1) == SQLITE_TEXT && dobra(textoDe(st, 1)) == alvo)
                codigo = sqlite3_column_int64(st, 0);
        });
        if (codigo < 0) return r;
        const qint64 de = codigo * 10000, ate = de + 10000;
        const auto menor = [this](std::uint32_t i, qint64 v) { return linhas_[i].ine < v; };
        const auto inicio = std::lower_bound(porIne_.begin(), porIne_.end(), de, menor);
        const auto fim = std::lower_bound(inicio, porIne_.end(), ate, menor);
        const QString procura = dobra(letras);
        std::vector<std::uint64_t> chaves;
        for (auto it = inicio; it != fim; ++it) {
            const Linha& l = linhas_[*it];
            if (l.nome.isNull()) continue;
            if (meio ? l.dobrado.contains(procura) : l.dobrado.startsWith(procura))
                chaves.push_back(std::uint64_t(l.ordem) << 32 | *it);
        }
        std::sort(chaves.begin(), chaves.end());
        r.linhas.reserve(chaves.size());
        for (const std::uint64_t c : chaves) r.linhas.push_back(std::uint32_t(c));
        if (r.linhas.empty()) return r;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT DDCCFF, desig FROM freguesias WHERE DDCCFF >= ? AND DDCCFF < ? ORDER BY rowid",
                           -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, de);
        sqlite3_bind_int64(st, 2, ate);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const qint64 f = sqlite3_column_int64(st, 0);
            if (!r.freguesias.contains(f))
                r.freguesias.insert(f, sqlite3_column_type(st, 1) == SQLITE_NULL ? QString() : textoDe(st, 1));
        }
        sqlite3_finalize(st);
        return r;
    }

    qint64 id(std::uint32_t i) const { return linhas_[i].id; }
    // "<name> / <parish>(<kind>)", or "<name> / <kind>" without a parish.
    QString texto(const Resultado& r, std::uint32_t i) const
    {
        const Linha& l = linhas_[i];
        const QString& descricao = descricoes_[l.descricao];
        const auto f = l.ine >= 0 ? r.freguesias.constFind(l.ine) : r.freguesias.cend();
        if (f == r.freguesias.cend()) return l.nome + QStringLiteral(" / ") + descricao;
        return l.nome + QStringLiteral(" / ") + *f + QLatin1Char('(') + descricao + QLatin1Char(')');
    }

private:
    struct Linha {
        qint64 id = 0, ine = -1; // -1: no whole Ine
        QString nome, dobrado;
        std::uint32_t descricao = 0, ordem = 0;
    };

    static QString dobra(const QString& s) { return s.toCaseFolded().normalized(QString::NormalizationForm_C); }

    template <class F>
    void cada(const char* sql, F&& linha)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) linha(st);
        sqlite3_finalize(st);
    }

    // Every row in stored order, each distinct name folded once; the
    // distinct folded names ranked by their base letters, then their text.
    void carrega()
    {
        linhas_.clear();
        porIne_.clear();
        descricoes_.clear();
        QHash<QString, std::uint32_t> descricoes, distintos;
        std::vector<QString> dobrados;
        QHash<QString, QString> dobradoDe;
        cada("SELECT id, nome, Ine, \"descrição\" FROM continente ORDER BY rowid", [&](sqlite3_stmt* st) {
            Linha l;
            l.id = sqlite3_column_int64(st, 0);
            if (sqlite3_column_type(st, 1) != SQLITE_NULL) {
                l.nome = textoDe(st, 1);
                auto d = dobradoDe.constFind(l.nome);
                if (d == dobradoDe.cend()) d = dobradoDe.insert(l.nome, dobra(l.nome));
                l.dobrado = *d;
                auto o = distintos.constFind(l.dobrado);
                if (o == distintos.cend()) {
                    o = distintos.insert(l.dobrado, std::uint32_t(dobrados.size()));
                    dobrados.push_back(l.dobrado);
                }
                l.ordem = *o;
            }
            if (sqlite3_column_type(st, 2) == SQLITE_INTEGER) l.ine = sqlite3_column_int64(st, 2);
            const QString descricao = sqlite3_column_type(st, 3) == SQLITE_NULL ? QString() : textoDe(st, 3);
            auto it = descricoes.constFind(descricao);
            if (it == descricoes.cend()) {
                it = descricoes.insert(descricao, std::uint32_t(descricoes_.size()));
                descricoes_.push_back(descricao);
            }
            l.descricao = *it;
            if (l.ine >= 0) porIne_.push_back(std::uint32_t(linhas_.size()));
            linhas_.push_back(std::move(l));
        });
        std::vector<QString> bases;
        bases.reserve(dobrados.size());
        for (const QString& d : dobrados) {
            QString b;
            for (const QChar c : d.normalized(QString::NormalizationForm_D))
                if (c.category() != QChar::Mark_NonSpacing) b += c;
            bases.push_back(b);
        }
        std::vector<std::uint32_t> porNome(dobrados.size());
        for (std::uint32_t k = 0; k < porNome.size(); ++k) porNome[k] = k;
        std::sort(porNome.begin(), porNome.end(), [&](std::uint32_t a, std::uint32_t b) {
            if (const int c = bases[a].compare(bases[b])) return c < 0;
            return dobrados[a] < dobrados[b];
        });
        std::vector<std::uint32_t> posto(porNome.size());
        for (std::uint32_t k = 0; k < porNome.size(); ++k) posto[porNome[k]] = k;
        for (Linha& l : linhas_) l.ordem = l.nome.isNull() ? 0 : posto[l.ordem];
        std::stable_sort(porIne_.begin(), porIne_.end(),
                         [this](std::uint32_t a, std::uint32_t b) { return linhas_[a].ine < linhas_[b].ine; });
    }

    sqlite3* db_;
    bench::Frescura frescura_;
    std::vector<Linha> linhas_;
    std::vector<std::uint32_t> porIne_;
    std::vector<QString> descricoes_;
};

// The peer's tree: a root "Concelho: " and a node for each row found, the
// texts written when the view asks for them.
class ModeloPar final : public QAbstractItemModel {
public:
    ModeloPar(const ToponimosPar& tabela, QIcon raiz, QIcon toponimo)
        : tabela_(tabela), raiz_(std::move(raiz)), toponimo_(std::move(toponimo))
    {}

    void mostra(ToponimosPar::Resultado r)
    {
        beginResetModel();
        r_ = std::move(r);
        endResetModel();
    }
    QModelIndex raiz() const { return createIndex(0, 0, quintptr(0)); }

    QModelIndex index(int linha, int coluna, const QModelIndex& pai = {}) const override
    {
        if (coluna != 0 || linha < 0) return {};
        if (!pai.isValid()) return linha == 0 ? raiz() : QModelIndex();
        if (pai.internalId() != 0 || std::size_t(linha) >= r_.linhas.size()) return {};
        return createIndex(linha, 0, quintptr(1));
    }
    QModelIndex parent(const QModelIndex& no) const override
    {
        return no.isValid() && no.internalId() == 1 ? raiz() : QModelIndex();
    }
    int rowCount(const QModelIndex& pai = {}) const override
    {
        if (!pai.isValid()) return 1;
        return pai.internalId() == 0 ? int(r_.linhas.size()) : 0;
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& no, int papel = Qt::DisplayRole) const override
    {
        if (!no.isValid()) return {};
        const bool raiz = no.internalId() == 0;
        switch (papel) {
        case Qt::DisplayRole:
            return raiz ? QStringLiteral("Concelho: ") : tabela_.texto(r_, r_.linhas[std::size_t(no.row())]);
        case Qt::DecorationRole: return raiz ? raiz_ : toponimo_;
        case Qt::UserRole:
            return raiz ? QStringLiteral("Locais")
                        : QStringLiteral("N") + QString::number(tabela_.id(r_.linhas[std::size_t(no.row())]));
        default: return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& no) const override
    {
        return no.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    const ToponimosPar& tabela_;
    QIcon raiz_, toponimo_;
    ToponimosPar::Resultado r_;
};

// The peer's results shown, the column as wide as its texts.
void mostraPar(QTreeView& t, ModeloPar& m, ToponimosPar::Resultado r)
{
    t.setUpdatesEnabled(false);
    m.mostra(std::move(r));
    t.expand(m.raiz());
    t.resizeColumnToContents(0);
    t.setColumnWidth(0, std::max(t.viewport()->width(), t.columnWidth(0)));
    t.setUpdatesEnabled(true);
}

} // namespace

int main(int argc, char** argv)
{
    bench::plataformaSemEcra();
    int fator = 1;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--toponimos=", 12) == 0)
            fator = std::max(1, std::atoi(argv[i] + 12));
        else
            args.push_back(argv[i]);
    }
    argc = int(args.size());
    argv = args.data();
    QApplication qapp(argc, argv);
    bench::semAvisosDeTamanho();
    bench::preparaPasta(argc, argv, QStringLiteral("vorn-bench-place"), QStringLiteral("CDOS"), fator);
    bench::Veredicto veredicto;

    platform::ScopedRecordingMessages msgs;
    platform::ScopedRecordingShell shell;
    app::Programa programa;
    app::Arranque arranque(programa);
    auto* w = bench::arrancaAteJanelaPrincipal(programa, arranque, *msgs);
    if (!w) return 1;

    // The district with the most toponyms.
    const QSqlDatabase bd = platform::openDatabase(programa.globais.caminhoBaseDados);
    QString distrito;
    int toponimos = 0;
    {
        QSqlQuery q = platform::query(bd, QStringLiteral("SELECT d.desig, COUNT(*) AS n FROM continente c "
                                                         "JOIN distritos d ON CAST(d.DD AS INTEGER) = c.Ine / 10000 "
                                                         "GROUP BY d.desig ORDER BY n DESC LIMIT 1"));
        if (!q.next()) {
            std::fprintf(stderr, "no toponym in the database\n");
            return 1;
        }
        distrito = q.value(0).toString();
        toponimos = q.value(1).toInt();
    }

    w->OptTopo->setChecked(true);
    w->ComDistrito->setEditText(distrito);
    w->ComConcelho->setEditText(QString());

    // Every toponym of the district, by both patterns; a few letters with an
    // accent inside the names; letters that no name holds. The rounds of the
    // cases alternate, so that each case meets the same machine state.
    struct Caso {
        const char* nome;
        QString letras;
        bool meio;
        double objectivo;
        std::vector<double> nosso{}, par{}, pesquisa{}, pesquisaPar{};
        double primeiroNosso = 0, primeiroPar = 0; // its texts shown for the first time
        int nos = 0;
    };
    Caso casos[] = {
        {"all, \"Meio\"", QString(), true, 30},
        {"all, \"Ini.\"", QString(), false, 30},
        {"\"ão d\", \"Meio\"", QStringLiteral("ão d"), true, 30},
        {"\"Casal\", \"Ini.\"", QStringLiteral("Casal"), false, 30},
        {"no match, \"Meio\"", QStringLiteral("xyzw"), true, 10},
    };
    constexpr int voltas = 15;
    // The program's click to its tree painted.
    const auto clicaNosso = [&](const Caso& c) {
        w->letras->setText(c.letras);
        (c.meio ? w->OptmeioPalavra : w->OptInicioPalavra)->setChecked(true);
        // The letters and the option painted before the click, as the
        // operator's typing is.
        qapp.processEvents();
        QElapsedTimer t;
        t.start();
        w->Command9->click();
        qapp.processEvents();
        return t.nsecsElapsed() / 1e6;
    };

    // The program's own rounds first: its first search (which reads the
    // toponym table), a round of every case, then its peak memory, before
    // the peer holds anything.
    for (Caso& c : casos) c.primeiroNosso = clicaNosso(c);
    const double primeiraPesquisa = casos[0].primeiroNosso;
    for (Caso& c : casos) clicaNosso(c);
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    const double picoNosso = uso.ru_maxrss / 1024.0;

    // The peer: its table on a connection of its own, its tree in a window
    // of its own as large as the program's, with the same font.
    sqlite3* dbPar = nullptr;
    // The file the program reads (the working file of the database it names).
    const QByteArray caminho(sqlite3_db_filename(platform::sqliteHandle(bd), "main"));
    sqlite3_open_v2(caminho.constData(), &dbPar, SQLITE_OPEN_READONLY, nullptr);
    ToponimosPar par(dbPar, caminho);
    QWidget janelaPar;
    janelaPar.resize(w->TVLocais->size());
    QTreeView arvorePar(&janelaPar);
    arvorePar.setFont(w->TVLocais->font());
    arvorePar.setHeaderHidden(true);
    arvorePar.header()->setStretchLastSection(false);
    arvorePar.setSelectionMode(QAbstractItemView::SingleSelection);
    arvorePar.setUniformRowHeights(true);
    arvorePar.setGeometry(0, 0, w->TVLocais->width(), w->TVLocais->height());
    ModeloPar modeloPar(par, w->ImageList1.value(8), w->ImageList1.value(9));
    arvorePar.setModel(&modeloPar);
    janelaPar.show();
    qapp.processEvents();
    const auto clicaPar = [&](const Caso& c) {
        QElapsedTimer t;
        t.start();
        mostraPar(arvorePar, modeloPar, par.pesquisa(distrito, c.letras, c.meio));
        qapp.processEvents();
        return t.nsecsElapsed() / 1e6;
    };
    for (Caso& c : casos) c.primeiroPar = clicaPar(c);
    const double primeiraPar = casos[0].primeiroPar;
    for (Caso& c : casos) clicaPar(c);

    // The timed rounds: the program and the peer each to its tree painted,
    // first in turn, nothing between them; then their trees compared; then
    // the two searches alone, first in turn.
    for (int i = 0; i < voltas; ++i)
        for (Caso& c : casos) {
            const bool parPrimeiro = (i + (&c - casos)) % 2 == 1;
            double nosso = 0, doPar = 0;
            if (parPrimeiro) {
                doPar = clicaPar(c);
                nosso = clicaNosso(c);
            } else {
                nosso = clicaNosso(c);
                doPar = clicaPar(c);
            }
            c.nosso.push_back(nosso);
            c.par.push_back(doPar);

            const QAbstractItemModel* m = w->TVLocais->model();
            const QModelIndex raiz = m->index(0, 0), raizPar = modeloPar.raiz();
            c.nos = raiz.isValid() ? m->rowCount(raiz) : -1;
            if (c.nos != modeloPar.rowCount(raizPar)) {
                veredicto.falha("%s: the tree holds %d nodes, the peer's %d", c.nome, c.nos,
                                modeloPar.rowCount(raizPar));
                return veredicto.codigo();
            }
            for (int k = 0; k < c.nos; ++k) {
                const QModelIndex a = m->index(k, 0, raiz), b = modeloPar.index(k, 0, raizPar);
                if (a.data().toString() != b.data().toString()
                    || a.data(Qt::UserRole).toString() != b.data(Qt::UserRole).toString()) {
                    veredicto.falha("%s: node %d reads \"%s\" (%s), the peer's \"%s\" (%s)", c.nome, k,
                                    qPrintable(a.data().toString()), qPrintable(a.data(Qt::UserRole).toString()),
                                    qPrintable(b.data().toString()), qPrintable(b.data(Qt::UserRole).toString()));
                    return veredicto.codigo();
                }
            }
            if (c.nos > 0 && w->TVLocais->columnWidth(0) != arvorePar.columnWidth(0)) {
                veredicto.falha("%s: column %d px wide, the peer's %d px", c.nome, w->TVLocais->columnWidth(0),
                                arvorePar.columnWidth(0));
                return veredicto.codigo();
            }

            place::ResultadoLista r;
            ToponimosPar::Resultado rp;
            const place::PedidoPesquisa pedido{distrito, QString(), false, c.letras, c.meio};
            const auto soNossa = [&] {
                QElapsedTimer t;
                t.start();
                r = place::listaToponimos(bd, pedido);
                c.pesquisa.push_back(t.nsecsElapsed() / 1e6);
            };
            const auto soPar = [&] {
                QElapsedTimer t;
                t.start();
                rp = par.pesquisa(distrito, c.letras, c.meio);
                c.pesquisaPar.push_back(t.nsecsElapsed() / 1e6);
            };
            if (parPrimeiro) {
                soPar();
                soNossa();
            } else {
                soNossa();
                soPar();
            }
            bool iguais = r.nos.size() == rp.linhas.size() && int(r.nos.size()) == c.nos;
            for (std::size_t k = 0; iguais && k < rp.linhas.size(); ++k) iguais = r.nos.id(k) == par.id(rp.linhas[k]);
            if (!iguais) {
                veredicto.falha("%s: the search alone gave %zu rows, the peer's %zu, the tree %d", c.nome, r.nos.size(),
                                rp.linhas.size(), c.nos);
                return veredicto.codigo();
            }
        }
    if (casos[0].nos != toponimos || casos[1].nos != toponimos || casos[4].nos != 0 || !msgs->entries.empty())
        veredicto.falha("the search listed %d and %d of %d toponyms, %d for no match; messages: %s", casos[0].nos,
                        casos[1].nos, toponimos, casos[4].nos, qPrintable(msgs->texts().join(QLatin1Char('\n'))));
    janelaPar.hide();
    w->letras->clear();
    w->OptmeioPalavra->setChecked(true);
    w->Command9->click();

    // One click on a toponym, spread over the tree.
    const QAbstractItemModel* m = w->TVLocais->model();
    const QModelIndex raiz = m->index(0, 0);
    const int filhos = m->rowCount(raiz);
    std::vector<double> clique;
    for (int i = 0; filhos > 0 && i < 200; ++i) {
        const QModelIndex no = m->index(static_cast<int>((static_cast<long long>(i) * 7919) % filhos), 0, raiz);
        QElapsedTimer t;
        t.start();
        emit w->TVLocais->clicked(no);
        clique.push_back(t.nsecsElapsed() / 1e6);
    }
    // The same split into the row read and the lookups of the fill.
    std::vector<double> leitura, consultas;
    const place::FontesLocal fontes = programa.globais.fontesLocal(bd);
    for (int i = 0; filhos > 0 && i < 200; ++i) {
        const qint64 id = *place::idDoNo(2, m->index((i * 7919) % filhos, 0, raiz).data(Qt::UserRole).toString(), {});
        QElapsedTimer t;
        t.start();
        const auto linha = place::lerToponimo(bd, id);
        leitura.push_back(t.nsecsElapsed() / 1e6);
        place::Localizacao l;
        t.restart();
        place::preencheDoToponimo(l, *linha, fontes, [](const std::exception&) {});
        consultas.push_back(t.nsecsElapsed() / 1e6);
    }
    if (!msgs->entries.empty() || w->txtLocal->text().isEmpty())
        veredicto.falha("the panel fill failed: %s", qPrintable(msgs->texts().join(QLatin1Char('\n'))));

    std::printf("toponyms x%d; district %s: %d toponyms; \"Pesquisar\" into TVLocais to the tree painted, beside the "
                "peer (its table kept in memory, a lazy model), the two first in turn; median of %d (ms):\n",
                fator, qPrintable(distrito), toponimos, voltas);
    std::printf("  %-22s %7s %8s %8s %9s | %8s %8s %9s | %8s %8s | %6s %6s\n", "letters", "nodes", "ours", "peer",
                "ours/peer", "search", "peer's", "ours/peer", "1st ours", "1st peer", "goal", "goals");
    for (const Caso& c : casos) {
        const bool tempos = veredicto.tempos(c.nosso, c.nome) && veredicto.tempos(c.par, c.nome)
                            && veredicto.tempos(c.pesquisa, c.nome) && veredicto.tempos(c.pesquisaPar, c.nome);
        const double razao = mediana(c.nosso) / mediana(c.par);
        const QByteArray objectivo =
            QByteArray(c.nome) + ": under " + QByteArray::number(c.objectivo) + " ms and no slower than the peer";
        std::printf("  %-22s %7d %8.2f %8.2f %9.2f | %8.2f %8.2f %9.2f | %8.2f %8.2f | %6.0f %6s\n", c.nome, c.nos,
                    mediana(c.nosso), mediana(c.par), razao, mediana(c.pesquisa), mediana(c.pesquisaPar),
                    mediana(c.pesquisa) / mediana(c.pesquisaPar), c.primeiroNosso, c.primeiroPar, c.objectivo,
                    veredicto.objectivo(tempos && mediana(c.nosso) < c.objectivo && razao <= 1, objectivo.constData()));
    }
    std::printf("  (ours: the click to the tree painted; peer: its search and lazy model to its tree painted; "
                "search: the program's search alone, no text written, beside the peer's; 1st: the case's first "
                "click, its texts not measured before (the first row's with the table read); goals: ours under "
                "the goal and no slower than the peer)\n");
    std::printf("first search of the process (the toponym table read): %.1f ms; the peer's first (its table read): "
                "%.1f ms\n",
                primeiraPesquisa, primeiraPar);
    veredicto.tempos(clique, "panel fill of one click");
    std::printf("panel fill of one click:            median %.2f ms  (goal < 5 ms: %s)\n", mediana(clique),
                veredicto.objectivo(!clique.empty() && mediana(clique) < 5, "the panel fill under 5 ms"));
    std::printf("  row read by id: median %.2f ms, lookups and nearest CMA: median %.2f ms\n", mediana(leitura),
                mediana(consultas));

    getrusage(RUSAGE_SELF, &uso);
    std::printf("peak memory of the program's windows, layers and searches: %.1f MB  (goal < 100 MB: %s); "
                "with the peer's table and tree: %.1f MB\n",
                picoNosso, veredicto.objectivo(picoNosso < 100, "the program's peak memory under 100 MB"),
                uso.ru_maxrss / 1024.0);

    arvorePar.setModel(nullptr);
    sqlite3_close(dbPar);
    programa.descarregaTodas();
    platform::closeAllDatabases();

    // The toponym table read cold, as a process's first search reads it,
    // and the whole read-ahead of the splash (on a connection of its own
    // with a small page cache), at 1, 2 and 4 times the toponyms; the sizes
    // take turns, so that each meets the same machine state.
    const int fatores[] = {1, 2, 4};
    QString bases[std::size(fatores)];
    for (std::size_t k = 0; k < std::size(fatores); ++k)
        bases[k] = bench::baseSintetica(argc, argv, QStringLiteral("vorn-bench-place"), fatores[k]);
    std::vector<double> tabela[std::size(fatores)], aquecimento[std::size(fatores)];
    std::size_t linhas[std::size(fatores)] = {};
    constexpr int leituras = 5;
    for (int r = 0; r < leituras; ++r)
        for (std::size_t k = 0; k < std::size(fatores); ++k) {
            const QString nome = QStringLiteral("vorn-bench-frio-%1-%2").arg(r).arg(k);
            // The memory that the reads before freed goes back to the system,
            // as a new process has none: a smaller table would otherwise be
            // read into pages already there, a larger one into new pages.
            malloc_trim(0);
            {
                const QSqlDatabase propria = platform::abreLigacaoDaThread(bases[k], nome);
                QElapsedTimer t;
                t.start();
                linhas[k] = TabelaToponimos::de(propria)->linhas();
                tabela[k].push_back(t.nsecsElapsed() / 1e6);
            }
            platform::fechaLigacaoDaThread(nome);
            {
                const QSqlDatabase propria = platform::abreLigacaoDaThread(bases[k], nome);
                QSqlQuery(propria).exec(QStringLiteral("PRAGMA cache_size = -256"));
                malloc_trim(0);
                QElapsedTimer t;
                t.start();
                place::aqueceLocalizacao(propria);
                aquecimento[k].push_back(t.nsecsElapsed() / 1e6);
            }
            platform::fechaLigacaoDaThread(nome);
        }
    std::printf("the toponym table read cold and the splash's whole read-ahead, median of %d (ms):\n", leituras);
    std::printf("  %9s %8s %10s %8s %12s %8s\n", "toponyms", "rows", "table", "growth", "read-ahead", "growth");
    bool linear = true;
    for (std::size_t k = 0; k < std::size(fatores); ++k) {
        const QByteArray nome = "the table read cold at x" + QByteArray::number(fatores[k]);
        linear =
            veredicto.tempos(tabela[k], nome.constData())
            && veredicto.tempos(aquecimento[k], ("the read-ahead at x" + QByteArray::number(fatores[k])).constData())
            && linear;
        if (linhas[k] == 0) veredicto.falha("the table read at x%d holds no row", fatores[k]);
        const bool primeiro = k == 0;
        const double crescimento = primeiro ? 0 : mediana(tabela[k]) / mediana(tabela[k - 1]);
        linear = linear && (primeiro || crescimento <= 2.1);
        std::printf("  %8dx %8zu %10.1f %8s %12.1f %8s\n", fatores[k], linhas[k], mediana(tabela[k]),
                    primeiro ? "" : qPrintable(QStringLiteral("x%1").arg(crescimento, 0, 'f', 2)),
                    mediana(aquecimento[k]),
                    primeiro ? ""
                             : qPrintable(QStringLiteral("x%1").arg(
                                 mediana(aquecimento[k]) / mediana(aquecimento[k - 1]), 0, 'f', 2)));
    }
    std::printf("  growth of the table for each doubling: goal at most x2.1: %s\n",
                veredicto.objectivo(linear, "the table's growth at most x2.1 for each doubling"));
    return veredicto.codigo();
}
