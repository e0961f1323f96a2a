# The traffic both generated drives lay out, sourced by their make scripts: instance i's road, lane,
# start, speed, model and trailer, so that the heavy-traffic and soak drives place their cars alike.
traffic_models=(Sedan Hatchback Van Estate Coupe)

# Sets road, lane, start, speed, model and trailer for instance $1.
traffic_instance() {
  local i=$1 lanes=4
  road=Motorway
  if [ $((i % 4)) -eq 0 ]; then road=Ringroad; lanes=2; fi
  lane=$(( (i % lanes) + 1 ))
  start=$(( (i * 37) % 900 ))
  speed=$(( 50 + (i * 13) % 60 ))
  model=${traffic_models[$((i % ${#traffic_models[@]}))]}
  trailer=null
  if [ $((i % 10)) -eq 0 ]; then trailer='{"name": "Caravan", "wheelbase": 4.6}'; fi
}
