-- The register's ward tree: "所有病区" first, then the operator's wards by name, as the
-- cashier's lists order them. With no stored choice the register opens on the first of them.
--
-- The demo user is the doctor and the nurse of 韩冬's stay in the rehabilitation ward and
-- works on that ward too: the register opens on it, with his bed on the board.
update t_sys_app_detail set content =
   '<sql><title>病区</title><value>select ID, PID, Name from (select 0 seq, ''0'' ID, ''-1'' PID, ''所有病区'' Name union all select 1 seq, convert(varchar(20), w.id) ID, ''0'' PID, w.name Name from T_Ihp_Ward w where w.state = 0 and w.id in (select wardId from t_ihp_user_ward where userId = #userid#)) x order by seq, Name, ID</value></sql>'
  where id = 'Ihp_WardInOut';

insert or ignore into t_ihp_user_ward(wardId, userId, Groupboxid) values (4, 3, 1004);
