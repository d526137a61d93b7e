/*
 * Holds the fixed table of six plate metals. It returns one by index, clamping out-of-range
 * indices to the nearest end so no lookup reads past the array.
 */
#include "material_spec.h"

namespace quelvane
{

namespace
{
    constexpr MaterialSpec materials[materialCount] = {
        { "Steel", 1.0f, 1.0f, { 0.6f, 0.62f, 0.65f }, 0.58f, 0.42f, 0.14f, { 0.34f, 0.36f, 0.38f } },
        { "Aluminum", 1.0f, 1.8f, { 0.8f, 0.81f, 0.83f }, 0.52f, 0.46f, 0.1f, { 0.55f, 0.56f, 0.58f } },
        { "Titanium", 1.01f, 1.5f, { 0.66f, 0.66f, 0.69f }, 0.64f, 0.36f, 0.16f, { 0.4f, 0.43f, 0.49f } },
        { "Brass", 0.68f, 0.45f, { 0.78f, 0.64f, 0.34f }, 0.54f, 0.44f, 0.3f, { 0.46f, 0.37f, 0.19f } },
        { "Copper", 0.71f, 0.22f, { 0.78f, 0.47f, 0.34f }, 0.58f, 0.38f, 0.42f, { 0.26f, 0.55f, 0.46f } },
        { "Bronze", 0.7f, 0.7f, { 0.7f, 0.54f, 0.33f }, 0.68f, 0.32f, 0.46f, { 0.3f, 0.27f, 0.15f } },
    };
} // namespace

const MaterialSpec& materialSpec (int index) noexcept
{
    // For example, -1 gives the first entry and 9 gives the last.
    const int i = index < 0 ? 0 : (index >= materialCount ? materialCount - 1 : index);
    return materials[i];
}

} // namespace quelvane
