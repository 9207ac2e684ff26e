-- The demo stays as the admission dialog saves them: every stay has a case number of its own
-- (the dialog refuses a number another stay holds), and every open stay the admission way,
-- condition and nursing grade the dialog requires. A clerk who opens a demo stay in the
-- register with Ctrl+E and saves it unchanged is not refused.
--
-- 043 writes these values for its stays 9001-9007 on a fresh database; the updates below
-- bring a database made before to the same rows and complete the open stays of the
-- settlement (076, 086) and patient-list (091) demos.

update T_Ihp_Inhospital set PatientNo = '00000006' where id = 9006 and PatientNo = '00000001';
update T_Ihp_Inhospital set PatientNo = '00000007' where id = 9007 and PatientNo = '00000002';

update T_Ihp_Inhospital set inway = '2', inzk = '2'
  where id in (9002, 9007) and inway = '' and inzk = '';
update T_Ihp_Inhospital set inway = '1', inzk = '3'
  where id in (9001, 9003, 9004, 9005, 9006, 97601, 97602, 97603, 97604, 950001, 1100201)
    and inway = '' and inzk = '';
update T_Ihp_Inhospital set feeid = 104 where id in (9003, 9004, 9007) and feeid is null;

-- The register's stays carry a patient type like every other demo stay, so the lists that
-- show 病人性质 (arrears, settlement) have it for each of them.
update T_Ihp_Inhospital set patienttype = '1'
  where id between 9001 and 9007 and ifnull(patienttype, '') = '';
