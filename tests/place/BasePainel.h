/*
 * Test fixture that puts one small scene on top of BaseToponimia's empty toponymy database. Around
 * the point 250000, 200000 it places two parishes side by side, overlapping protected-area,
 * perimeter and afocelpa polygons, a QO square, a map sheet, two toponyms, and three entries in
 * the airstrip table. Each test starts from this same scene because SetUp rebuilds it on a fresh
 * database every time.
 */
#pragma once
// The toponymy database of the location panel's tests: a parish of Évora with
// its layers, grid squares, toponyms and aerial-means centres.
#include "BaseToponimia.h"

class Painel : public BaseToponimia {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because it creates the database file and the tables that
        // every insert below writes into.
        BaseToponimia::SetUp();
        povoaAdministrativo();
        insere("FregCart", "CodINE, Distrito, Concelho, Freguesia, Nut, CodPostal, RegiaoAgraria, NucleoFlorestal",
               {70501, "Évora", "Évora", "Bacelo", "PT187", 7000, "Alentejo", "Évora"});
        // Empty QVariants store NULL, so this parish has no postal code, agrarian region or forest
        // nucleus.
        insere("FregCart", "CodINE, Distrito, Concelho, Freguesia, Nut, CodPostal, RegiaoAgraria, NucleoFlorestal",
               {70101, "Évora", "Alandroal", "N. S. Conceição", "PT187", QVariant(), QVariant(), QVariant()});
        // The two parish rectangles are 20 km wide and share the edge x = 260000, so 70501 covers
        // x 240000–260000 and 70101 covers x 260000–280000.
        rectangulo("geodatafreg98", "INE", 70501, 240000, 190000, 260000, 210000);
        rectangulo("geodatafreg98", "INE", 70101, 260000, 190000, 280000, 210000);
        // The protected area, the perimeter and the afocelpa polygon all contain the point 250000,
        // 200000, as does parish 70501.
        rectangulo("geodataaps02", "id", 3, 245000, 195000, 255000, 205000, "Nome, Classificacao",
                   {"Serra d'Ossa", "Parque"});
        rectangulo("geodataperimetros02", "id", 4, 245000, 195000, 270000, 205000, "Nome", {"Perímetro de Évora"});
        rectangulo("geodataafocelpa05", "id", 5, 240000, 190000, 260000, 210000, "Nome", {"A12"});
        // The square runs from 249000 to 251000 in x and from 199000 to 201000 in y, so toponym 21
        // at 250100, 200000 falls inside it.
        insere("QO", "qo, XMIN, XMAX, YMIN, YMAX, X_c, Y_c",
               {"QO 1234", 249000, 251000, 199000, 201000, 250000, 200000});
        insere("Cartas25", "Carta, Xmin, Xmax, Ymin, Ymax", {1, 240000, 280000, 190000, 210000});
        // The stored name has blanks on both sides.
        insere("continente", "id, nome, xx, yy, Ine, \"descrição\", folha",
               {21, "  Vale Grande ", 250100, 200000, 70501, "Lugar", 1});
        // Stored in parish 70101 by its code, though it lies in 70501's polygon.
        insere("continente", "id, nome, xx, yy, Ine, \"descrição\", folha",
               {22, "Herdade do Meio", 259500, 200000, 70101, "Herdade", 1});
        insere("pistas_geral", "\"codigo pista\", nome, \"tipo de pista\", cma, x, y",
               {"P1", "Pista Agrícola", "Pista", 0, 250000, 199000});
        // The rows with cma 1 lie 10000 m south and 10000 m north of 250000, 200000, so they are
        // at equal distance from that point. The row with cma 0 lies 1000 m from it.
        insere("pistas_geral", "\"codigo pista\", nome, \"tipo de pista\", cma, x, y",
               {"C1", "CMA Évora", "Heliporto", 1, 250000, 190000});
        insere("pistas_geral", "\"codigo pista\", nome, \"tipo de pista\", cma, x, y",
               {"C2", "CMA Igual", "Heliporto", 1, 250000, 210000});
    }
};
