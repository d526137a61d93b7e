#pragma once

namespace quelvane
{

// The skew that puts `mid` at normalised 0.5.
float skewForMidTravel (float start, float end, float mid);

} // namespace quelvane
