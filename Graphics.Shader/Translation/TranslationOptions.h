/*
 * Bundles the target language, target API and flags that steer one translation, with GLSL on
 * OpenGL as the default.
 */
#pragma once

#include "Graphics.Shader/Translation/TargetGraphicsApi.h"
#include "Graphics.Shader/Translation/TargetLanguage.h"
#include "Graphics.Shader/Translation/TranslationFlags.h"

namespace Shader::Translation {

// What the caller asks of one translation.
struct TranslationOptions {
    // The type is written with its namespace because the member has the same name.
    Translation::TargetLanguage TargetLanguage = Translation::TargetLanguage::Glsl;
    TargetGraphicsApi TargetApi = TargetGraphicsApi::OpenGL;
    // None means a graphics shader, as DecodeShader tests for the Compute flag.
    TranslationFlags Flags = TranslationFlags::None;

    TranslationOptions() = default;
    TranslationOptions(Translation::TargetLanguage targetLanguage, TargetGraphicsApi targetApi, TranslationFlags flags)
        : TargetLanguage(targetLanguage), TargetApi(targetApi), Flags(flags) {}
};

} // namespace Shader::Translation
