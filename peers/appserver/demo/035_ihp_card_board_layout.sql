-- The bed card board's layout ("fInOutHospitalView_cardset", read by the inpatient
-- register): a bed picture (used or empty) beside the bed number, the patient's name in bold
-- (or "空床"), the nursing-level mark (nurse_1..3.png), a rule, the admission number and the
-- attending doctor. Pictures come from the skin pack's images (data/skin/Default/images).
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fInOutHospitalView_cardset', 'cardset', 'fInOutHospitalView', '床位卡片',
   'CL:0,H:120,W:110,Gap:4;CL:1,ID:bed,IT:1,L:6,T:6,R:30,B:30;CL:1,ID:bedno,IT:0,L:34,T:8,R:76,B:28;CL:1,ID:nurse,IT:1,L:80,T:6,R:104,B:30;CL:1,ID:name,IT:0,L:6,T:36,R:104,B:56;CL:1,ID:line,IT:2,L:6,T:60,R:104,B:60;CL:1,ID:incode,IT:0,L:6,T:64,R:104,B:82;CL:1,ID:doc,IT:0,L:6,T:86,R:104,B:104;CL:2,ID:bed,TX:bed_used.png,PM:patientid!=@null;CL:2,ID:bed,TX:bed_empty.png;CL:2,ID:bedno,TX:bedno,I:1,FB:1;CL:2,ID:nurse,TX:nurse_1.png,PM:nurselevel=1;CL:2,ID:nurse,TX:nurse_2.png,PM:nurselevel=2;CL:2,ID:nurse,TX:nurse_3.png,PM:nurselevel=3;CL:2,ID:name,TX:name,I:1,FB:1,FH:11,PM:patientid!=@null;CL:2,ID:name,TX:空床,C:clGray;CL:2,ID:line,TX:-;CL:2,ID:incode,TX:incode,I:1,PM:patientid!=@null;CL:2,ID:doc,TX:docname,I:1,PM:patientid!=@null;', 1);
