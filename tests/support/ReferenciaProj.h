#pragma once
// PROJ as the reference the conversions are checked against: the systems'
// definitions and one transformation between two of them.
#include <proj.h>

#include <string>

namespace vorn::teste {

// Gauss-Militar (Lisbon datum, Hayford ellipsoid) with its shift to WGS84.
inline constexpr const char* GAUSS_MILITAR =
    "+proj=tmerc +lat_0=39.6666666666667 +lon_0=-8.131906111111112 +k=1 +x_0=200000 +y_0=300000 "
    "+ellps=intl +towgs84=-304.046,-60.576,103.64 +units=m +no_defs +type=crs";
inline constexpr const char* WGS84 = "+proj=longlat +datum=WGS84 +no_defs +type=crs";
inline constexpr const char* UTM29 = "+proj=utm +zone=29 +datum=WGS84 +units=m +no_defs +type=crs";

inline std::string utmDef(int zona)
{
    return "+proj=utm +zone=" + std::to_string(zona) + " +datum=WGS84 +units=m +no_defs +type=crs";
}

// One PROJ transformation, in lon/lat order for geographic coordinates.
class Transformacao {
public:
    Transformacao(const char* de, const char* para)
    {
        ctx_ = proj_context_create();
        PJ* raw = proj_create_crs_to_crs(ctx_, de, para, nullptr);
        if (raw) {
            pj_ = proj_normalize_for_visualization(ctx_, raw);
            proj_destroy(raw);
        } else {
            erro_ = proj_context_errno_string(ctx_, proj_context_errno(ctx_));
        }
    }
    ~Transformacao()
    {
        proj_destroy(pj_);
        proj_context_destroy(ctx_);
    }
    Transformacao(const Transformacao&) = delete;
    Transformacao& operator=(const Transformacao&) = delete;

    bool ok() const { return pj_ != nullptr; }
    // Why the transformation could not be made.
    const std::string& erro() const { return erro_; }
    PJ_XY fwd(double a, double b) const { return proj_trans(pj_, PJ_FWD, proj_coord(a, b, 0, 0)).xy; }
    PJ_XY inv(double a, double b) const { return proj_trans(pj_, PJ_INV, proj_coord(a, b, 0, 0)).xy; }

private:
    PJ_CONTEXT* ctx_ = nullptr;
    PJ* pj_ = nullptr;
    std::string erro_;
};

} // namespace vorn::teste
