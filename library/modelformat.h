#pragma once

// How the library and collections caches are encoded: JSON text ("js", chosen
// by the command-line argument "--text-model") or Qt's binary JSON ("dat",
// the default).
enum class ModelFormat {
    Text = 0,
    Binary = 1,
};
