// How the preview's engine composes its pages, by what the display offers.
#include "preview/graphicssharing.h"

#include <gtest/gtest.h>

namespace {

struct CompositionCase
{
    const char *name;
    DisplayFacts facts;
    bool software;
};

const CompositionCase kCompositionCases[] = {
    // An X server without direct rendering (Xvfb, a remote display, a
    // virtual machine without 3D): Mesa would draw in software.
    {"XWithoutDirectRendering", {QStringLiteral("xcb"), {}, false}, true},
    {"XWithDirectRendering", {QStringLiteral("xcb"), {}, true}, false},
    // The user's own choice for Qt Quick holds either way.
    {"AskedForSoftware", {QStringLiteral("xcb"), QStringLiteral("software"), true}, true},
    {"AskedForOpenGL", {QStringLiteral("xcb"), QStringLiteral("rhi"), false}, false},
    {"AskedForAnotherBackend", {QStringLiteral("xcb"), QStringLiteral("openvg"), false}, false},
    // Other platforms keep OpenGL; only X is asked.
    {"Wayland", {QStringLiteral("wayland"), {}, true}, false},
    {"WaylandAskedForSoftware", {QStringLiteral("wayland"), QStringLiteral("software"), true}, true},
};

class Composition : public testing::TestWithParam<CompositionCase>
{
};

TEST_P(Composition, FollowsWhatTheDisplayOffers)
{
    EXPECT_EQ(composesInSoftware(GetParam().facts), GetParam().software);
}

INSTANTIATE_TEST_SUITE_P(Displays, Composition, testing::ValuesIn(kCompositionCases),
                         [](const testing::TestParamInfo<CompositionCase> &info) { return info.param.name; });

} // namespace
