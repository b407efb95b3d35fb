# vt_display_slots_for(<cores> <out>): how many window tests run at once on <cores> cores: one per
# two cores, as each test's software renderer has two threads, and two at least.
function(vt_display_slots_for cores out)
  math(EXPR slots "${cores} / 2")
  if(slots LESS 2)
    set(slots 2)
  endif()
  set(${out} ${slots} PARENT_SCOPE)
endfunction()
