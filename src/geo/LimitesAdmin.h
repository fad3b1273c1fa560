#pragma once
// One boundary-polygon layer of the toponymy database: a table whose rows are
// closed rings (id, bounding box, float32 vertices in two binary columns).
// Answers which ring holds a Gauss-Militar point and can paint its rings.
#include <QImage>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <memory>

class QSqlQuery;

namespace vorn {

// Drawing surface of a layer (stands in for a picture control): an image, its
// user scale in world units and the drawing settings the painting members
// set and restore. With y growing upwards the scale height is negative.
struct JanelaDesenho {
    QImage imagem;
    double scaleLeft = 0;
    double scaleTop = 0;
    double scaleWidth = 1;
    double scaleHeight = 1;
    int drawWidth = 1;
    int drawStyle = 0;           // 0 solid
    std::uint32_t foreColor = 0; // 0x00BBGGRR
    std::uint32_t fillColor = 0; // 0x00BBGGRR
    int fillStyle = 1;           // 0 solid, 1 transparent, 2..7 hatches
};

class LimitesAdmin : public QObject {
    Q_OBJECT
public:
    // Most vertices a ring may have.
    static constexpr std::int32_t MAX_VERTICES = 32768;
    // Most vertices a painted ring may have.
    static constexpr std::int32_t MAX_VERTICES_DESENHO = 8191;

    explicit LimitesAdmin(QObject* parent = nullptr);
    ~LimitesAdmin() override;

    // Paints every row whose id equals id; 1 when a row was found.
    std::int32_t desenhaAreaId(std::int32_t id);

    void setJanela(JanelaDesenho* janela) { janela_ = janela; }
    JanelaDesenho* janela() const { return janela_; }
    void setVisivel(bool v) { visivel_ = v; }
    bool visivel() const { return visivel_; }
    void setCorTraco(std::uint32_t c) { corTraco_ = c; }
    std::uint32_t corTraco() const { return corTraco_; }
    void setCorArea(std::uint32_t c) { corArea_ = c; }
    std::uint32_t corArea() const { return corArea_; }
    void setEstiloArea(std::int32_t e) { estiloArea_ = e; }
    std::int32_t estiloArea() const { return estiloArea_; }

    // Id of the first ring (stored order) whose box holds the point
    // (Xmin <= x < Xmax, Ymin < y <= Ymax) and whose ring contains it; 0 when
    // none does. A box with a Null side holds no point. Throws
    // platform::DbError: no database, no table or column, and a candidate row
    // with a Null id or count, a ring over MAX_VERTICES vertices, a vertex
    // field shorter than the count says or a vertex that is not a finite
    // number, naming the row's table and id. A box side that is not a finite
    // number within the float range is damage too: such a row can rule no
    // point out, so every lookup that reaches it in stored order fails on it.
    std::int32_t retiraID(std::int32_t x, std::int32_t y);

    // Bytes the lookup index holds (read as retiraID reads it); it grows
    // linearly with the rings and their vertices.
    std::size_t bytesIndice();

    // Opens the layer's connection and builds its lookup index; 1 on success,
    // 0 after the message (engine description immediately followed by the
    // error number).
    std::int32_t AbrirBD();

    void setBdGeoVerticesY(const QString& v);
    QString bdGeoVerticesY() const { return bdGeoVerticesY_; }
    void setBdGeoVerticesX(const QString& v);
    QString bdGeoVerticesX() const { return bdGeoVerticesX_; }
    void setBdGeoId(const QString& v);
    QString bdGeoId() const { return bdGeoId_; }
    void setBdGeoNumVertices(const QString& v) { bdGeoNumVertices_ = v; }
    QString bdGeoNumVertices() const { return bdGeoNumVertices_; }
    void setBdGeoTabela(const QString& v);
    QString bdGeoTabela() const { return bdGeoTabela_; }
    void setBdCaminho(const QString& v);
    QString bdCaminho() const { return bdCaminho_; }

    // Paints every ring whose box overlaps the window (when visivel);
    // the number of rows painted, 0 when none or when cancelled.
    std::int32_t desenhaTudo();
    // Integrity report of the vertex fields, or "OK".
    QString testaVertices();
    // Paints the rings with a box corner strictly inside the window that also
    // satisfy `condicao` (an SQL condition on the layer's columns; outside
    // values go in `valores`, bound to its "?" in order); the number of rows.
    std::int32_t desenhaWhere(const QString& condicao, const QVariantList& valores = {});

    // The layer's connection (invalid before a successful AbrirBD).
    QSqlDatabase ligacao() const { return ligacao_; }

signals:
    // Progress of desenhaTudo; a handler sets cancelar to stop the drawing.
    void percentagemDesenhada(float percentagem, bool& cancelar);

private:
    struct Indice;
    struct Moldura;

    Indice& indice();
    void invalidaIndice();
    JanelaDesenho& janelaOuErro() const;
    bool pintaLinha(const QSqlQuery& q);
    std::int32_t desenhaConsulta(const QString& sql, const QVariantList& valores, bool comProgresso);

    QString bdCaminho_;
    QString bdGeoTabela_ = QStringLiteral("geodata");
    QString bdGeoId_ = QStringLiteral("INE");
    QString bdGeoVerticesX_ = QStringLiteral("vx");
    QString bdGeoVerticesY_ = QStringLiteral("vy");
    QString bdGeoNumVertices_ = QStringLiteral("Nvertices");
    JanelaDesenho* janela_ = nullptr;
    bool visivel_ = true;
    std::uint32_t corTraco_ = 0xFF0000;
    std::uint32_t corArea_ = 0;
    std::int32_t estiloArea_ = 1;
    QSqlDatabase ligacao_;
    std::unique_ptr<Indice> indice_;
};

} // namespace vorn
