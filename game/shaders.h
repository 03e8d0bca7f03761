#pragma once
// The game's own shaders, registered with the engine (RegisterGameShaders) before any material
// names them; the generic ones (unlit, gradient, mask) are the engine's built-ins.
//   "Pinwood/Wood"             lit wood: _Color x _MainTex, toon ramp from _SColor (shadow) to
//                              _HColor (highlight); floats _RampThreshold, _RampSmooth; receives shadows
//   "Pinwood/EmissivePicture"  _MainTex x _Color + _Emission (white: a white flash, black: the
//                              picture's own colours); texels with alpha under 0.5 are discarded;
//                              float _ShadowStrength darkens shadowed parts

namespace pinwood {

inline constexpr const char* kWoodShader = "Pinwood/Wood";
inline constexpr const char* kEmissivePictureShader = "Pinwood/EmissivePicture";

/// Register the game's shaders with the engine. Once per process; later calls do nothing.
void RegisterGameShaders();

}  // namespace pinwood
