#!/usr/bin/env bash
# Writes the heavy-traffic drive: 200 car instances of kind 0 on two roads,
# 60 steps per simulated second for 60 simulated seconds.
#   make_heavy_traffic.sh            heavy_traffic.json: logging on from the first step to the end
#   make_heavy_traffic.sh --no-log   heavy_traffic_nolog.json: the same drive, logging never started
set -euo pipefail
cd "$(dirname "$0")"
source ../traffic.sh

log=1
out=heavy_traffic.json
if [ "${1:-}" = "--no-log" ]; then log=0; out=heavy_traffic_nolog.json; fi

{
  echo '{'
  if [ $log -eq 1 ]; then
    echo '  "name": "Heavy traffic: 200 cars, logging on throughout",'
  else
    echo '  "name": "Heavy traffic: 200 cars, logging never started",'
  fi
  echo '  "duration": 60,'
  echo '  "stepsPerSecond": 60,'
  echo '  "roads": ['
  echo '    {"name": "Motorway", "centreLine": [[0, 0], [2000, 0], [2600, 400], [4000, 400]],'
  echo '     "carriagewayWidth": 14, "lanes": 4, "longitudinalSlope": 0.01},'
  echo '    {"name": "Ringroad", "centreLine": [[0, 800], [1500, 800], [3000, 1400]],'
  echo '     "carriagewayWidth": 7, "lanes": 2}'
  echo '  ],'
  echo '  "instances": ['
  for i in $(seq 1 200); do
    traffic_instance "$i"
    driven=false; [ "$i" -eq 1 ] && driven=true
    sep=,; [ "$i" -eq 200 ] && sep=
    printf '    {"id": %d, "driven": %s, "model": "%s", "description": "car %d", "trailer": %s, "road": "%s",' \
      "$i" "$driven" "$model" "$i" "$trailer" "$road"
    printf ' "lane": %d, "startDistance": %d, "speedProfile": [{"time": 0, "speed": %d}, {"time": 30, "speed": %d}],' \
      "$lane" "$start" "$speed" $((speed + 10))
    printf ' "controls": [{"time": 0, "lights": ["LowBeam"], "throttle": 0.3}, {"time": 30, "lights": ["LowBeam", "BrakeLight"], "brake": 0.2}]}%s\n' \
      "$sep"
  done
  echo '  ],'
  if [ $log -eq 1 ]; then
    echo '  "scenario": {"name": "Rush hour", "events": [{"time": 0, "name": "Log everything",'
    echo '    "entries": [{"name": "OstrelLogPlugin.Velomark", "data": [0, 1]}]}]}'
  else
    echo '  "scenario": {"name": "Rush hour", "events": []}'
  fi
  echo '}'
} > "$out"
echo "wrote examples/heavy-traffic/$out"
