# The contract page's test reads docs/JOBS.md and translates the example jobs.
target_compile_definitions(${name} PRIVATE MORVANE_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
