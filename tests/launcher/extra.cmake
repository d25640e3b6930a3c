# The launcher tests also run the built launcher program itself.
target_compile_definitions(${name} PRIVATE LAUNCHER_EXE="$<TARGET_FILE:ember_loom_setup>")
add_dependencies(${name} ember_loom_setup)
