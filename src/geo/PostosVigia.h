#pragma once
// The lookout posts: the record of a row of `postos_vigia`, the one
// interface that looks a post up by its code, and the one reader of the
// table.
//
// A post has a position when its xx and yy both hold numbers (a number, or a
// text that reads as one), finite and within POSICAO_MAXIMA metres of the
// grid's origin. A post without one is never taken at 0, 0. Looking one post
// up by its code fails as reading the field does when xx or yy holds no
// number (94 for a Null, 13 for a text); a post whose numbers are out of
// range comes back without a position, and each caller tells that in its
// own words. Lists of every post never fail for one of them.
#include "platform/Database.h"
#include "platform/Lista.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

namespace vorn::CodigoPV {

// Far beyond the mainland, yet 75 km from it still fits whole 32-bit metres.
inline constexpr double POSICAO_MAXIMA = 1e9;

// A post's position in Gauss-Militar metres, as stored.
struct Posicao {
    double x = 0;
    double y = 0;
};

// A row of `postos_vigia`.
struct PostoVigia {
    QString indicativo;          // Null reads empty
    QVariant xx, yy;             // as stored: a number, a text or Null
    QString designacao;          // Null reads empty
    QVariant id;                 // as stored; invalid where the table has none
    bool textoNaoFinito = false; // indicativo or designacao held a number that is not finite

    // The position by the rule above; none when the post has none.
    std::optional<Posicao> posicao() const;
    // Why posicao() is none, as reading the field would say it (xx before
    // yy): 94 "Utilização inválida de Null (coluna 'xx').", 13 "Tipo
    // incompatível (coluna 'xx')." or, for a number that is not finite or
    // is out of range, 6 "Capacidade excedida (coluna 'xx').". None when the
    // post has a position.
    std::optional<platform::DbError> faltaPosicao() const;
};

// Where lookout posts are looked up by their code.
class FontePostos {
public:
    virtual ~FontePostos() = default;
    // The post of that code; none when there is none. Throws the field's
    // platform::DbError (94 or 13) when the post's xx or yy holds no number,
    // and the engine's when the posts cannot be read.
    virtual std::optional<PostoVigia> procura(const QString& indicativo) = 0;
};

// Posts held in memory, looked up by their exact code.
class PostosVigiaMemoria : public FontePostos {
public:
    void adiciona(const QString& indicativo, double xx, double yy, const QString& designacao = QString())
    {
        postos_.insert(indicativo, PostoVigia{indicativo, xx, yy, designacao, {}, false});
    }
    std::optional<PostoVigia> procura(const QString& indicativo) override;

private:
    QHash<QString, PostoVigia> postos_;
};

// Table `postos_vigia` of the toponymy database: its one reader. Rows come
// in stored order. A table without `indicativo`, or without `xx` or `yy`
// where a position is read, is error 3265; one without `designacao` or `id`
// reads them empty. Every read throws platform::DbError when the table
// cannot be read.
class PostosVigiaBD : public FontePostos {
public:
    explicit PostosVigiaBD(QSqlDatabase bd) : bd_(std::move(bd)) {}
    // Opened at the first read (`abre` throws when it cannot open it).
    explicit PostosVigiaBD(platform::AbreBase abre) : abre_(std::move(abre)) {}

    // The first post of the code, letter case ignored.
    std::optional<PostoVigia> procura(const QString& indicativo) override;
    // Every post.
    std::vector<PostoVigia> todos();
    // Every post's code (no position read).
    QStringList indicativos();
    // The first post whose `id` is `id`, with its rowid.
    std::optional<std::pair<qint64, PostoVigia>> porId(const QVariant& id);

private:
    QSqlDatabase bd();

    QSqlDatabase bd_;
    platform::AbreBase abre_;
};

} // namespace vorn::CodigoPV
