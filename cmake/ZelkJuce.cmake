# One build of the JUCE modules, shared by the plug-in, the host program, the tests and the
# benchmarks. Every consumer sees the same module configuration through the interface below.
add_library(ZelkJuce STATIC)

target_link_libraries(ZelkJuce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_cryptography
        juce::juce_gui_extra
    PUBLIC
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

target_compile_definitions(ZelkJuce
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_WEB_BROWSER=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    INTERFACE
        $<TARGET_PROPERTY:ZelkJuce,COMPILE_DEFINITIONS>)

# The web view: JUCE's browser on Linux runs WebKitGTK in a child process and loads GTK and
# WebKit there with dlopen, so only their headers are needed to build, not their libraries.
# For a plug-in that child is the program ZelkWebView beside the plug-in's library
# (External/Tessel/WebView).
target_compile_definitions(ZelkJuce PRIVATE JUCE_WEB_BROWSER_CHILD_PROGRAM="ZelkWebView")

target_include_directories(ZelkJuce
    PRIVATE
        $<TARGET_PROPERTY:juce::pkgconfig_JUCE_BROWSER_LINUX_DEPS,INTERFACE_INCLUDE_DIRECTORIES>)

target_include_directories(ZelkJuce
    INTERFACE
        $<TARGET_PROPERTY:ZelkJuce,INCLUDE_DIRECTORIES>)

set_target_properties(ZelkJuce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
