# `make EXE=<name>` builds the optimised engine and leaves it here under that
# name: the build contract of distributed testers such as OpenBench. It wraps
# the CMake build in its own directory; a compiler given as CXX (on the
# command line or in the environment) is used, and only for that call: the
# directory is configured afresh whenever the settings change. run-engine.sh
# and run-tests.sh stay the everyday way to build, play and test.

EXE ?= kestrix
BUILD_DIR ?= build-make
CMAKE ?= cmake
# SYZYGY=OFF builds without endgame tablebases (no libfathom-dev needed).
SYZYGY ?= ON

# Make's built-in CXX (g++) is not a choice; let CMake find the compiler then.
ifneq ($(filter command line environment environment override,$(origin CXX)),)
COMPILER := -DCMAKE_CXX_COMPILER=$(CXX)
endif
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)
JOBS_FLAG := $(if $(JOBS),-j $(JOBS),)

.PHONY: all clean $(EXE)

all: $(EXE)

$(EXE):
	CMAKE=$(CMAKE) scripts/configure.sh $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	  -DKESTRIX_TESTS=OFF -DKESTRIX_BENCH=OFF -DKESTRIX_SYZYGY=$(SYZYGY) $(COMPILER)
	$(CMAKE) --build $(BUILD_DIR) --target kestrix $(JOBS_FLAG)
	cp -f $(BUILD_DIR)/kestrix $@

clean:
	rm -rf $(BUILD_DIR) $(EXE)
